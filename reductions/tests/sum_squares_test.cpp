#include "sum_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace reductions;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The procedure as written, one rounded operation at a time; volatile keeps
// the compiler from vectorising, reassociating or contracting it.
double sequentialOracle(const std::vector<double>& v) {
    volatile double s = 0.0;
    for (double a : v) {
        volatile double sq = a * a;
        s = s + sq;
    }
    return s;
}

// Compressed-column form of a column-major m-by-n matrix, storing the
// non-zeros and, where keepZero says so, some zeros as well.
struct Csc {
    std::vector<std::uint64_t> jc;
    std::vector<double> values;
};
Csc toSparse(std::uint64_t m, std::uint64_t n, const std::vector<double>& a, bool keepZeros) {
    Csc s;
    s.jc.push_back(0);
    for (std::uint64_t j = 0; j < n; ++j) {
        for (std::uint64_t i = 0; i < m; ++i) {
            double v = a[i + j * m];
            if (v != 0.0 || (keepZeros && (i + j) % 3 == 0)) s.values.push_back(v);
        }
        s.jc.push_back(s.values.size());
    }
    return s;
}

double denseSum(std::uint64_t m, std::uint64_t n, const std::vector<double>& a) {
    return sum_squares_dense(m, n, a.data());
}
double sparseSum(std::uint64_t m, std::uint64_t n, const std::vector<double>& a) {
    Csc s = toSparse(m, n, a, true);
    return sum_squares_sparse(n, s.jc.data(), s.values.data());
}

struct Case {
    const char* name;
    std::uint64_t m, n;
    std::vector<double> a;
    double norm;  // expected square root of the sum, exactly
};

TEST(SumSquares, NormsOfSmallMatrices) {
    const std::vector<Case> cases = {
        {"row 3 4", 1, 2, {3, 4}, 5},
        {"column 3 4", 2, 1, {3, 4}, 5},
        {"[1 2; 3 4]", 2, 2, {1, 3, 2, 4}, 5.477225575051661},
        {"negative entry", 1, 2, {-3, 4}, 5},
        {"all zeros", 2, 3, {0, 0, 0, 0, 0, 0}, 0},
        {"NaN", 2, 2, {1, nan, 2, 3}, nan},
        {"NaN after Inf", 1, 3, {inf, 1, nan}, nan},
        {"Inf", 1, 3, {1, -inf, 2}, inf},
        {"Inf and -Inf", 1, 2, {inf, -inf}, inf},
        {"square overflows", 2, 2, {0, 1e155, 0, 0}, inf},
        {"square underflows", 2, 2, {0, 0, 1e-170, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (double sum : {denseSum(c.m, c.n, c.a), sparseSum(c.m, c.n, c.a)}) {
            double r = std::sqrt(sum);
            if (std::isnan(c.norm)) {
                EXPECT_TRUE(std::isnan(r));
            } else {
                EXPECT_EQ(bits(r), bits(c.norm)) << r;
            }
        }
    }
}

TEST(SumSquares, EmptyShapesGivePositiveZero) {
    for (auto [m, n] : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {0, 5}, {5, 0}}) {
        SCOPED_TRACE(testing::Message() << m << "-by-" << n);
        EXPECT_EQ(bits(sum_squares_dense(m, n, nullptr)), bits(0.0));
        std::vector<std::uint64_t> jc(n + 1, 0);
        EXPECT_EQ(bits(sum_squares_sparse(n, jc.data(), nullptr)), bits(0.0));
    }
}

TEST(SumSquares, SparseReadsOnlyTheRangesItsColumnPointersName) {
    // The value after jc[n] and the one skipped by a decreasing pointer pair
    // must not be read.
    const std::vector<double> values = {3, 4, nan, nan};
    const std::vector<std::uint64_t> jc = {0, 1, 1, 2, 1};  // columns: {3}, {}, {4}, none
    EXPECT_EQ(sum_squares_sparse(4, jc.data(), values.data()), 25.0);
}

// Each square is rounded before it is added: a fused multiply-add of the
// second square onto the first gives a different last bit here.
TEST(SumSquares, SquaresAreRoundedBeforeTheAdd) {
    const double b = 0x1.392630542e166p+0, a = 0x1.1fb17c3e51820p+0;
    const double rounded = 0x1.612eebc080056p+1;
    ASSERT_NE(std::fma(a, a, b * b), rounded);  // the fixture tells the two apart
    const std::vector<double> v = {b, a};
    EXPECT_EQ(bits(denseSum(2, 1, v)), bits(rounded));
    EXPECT_EQ(bits(sparseSum(1, 2, v)), bits(rounded));
}

// One accumulator in storage order: each tiny square is below half an ulp of
// the leading 1 and vanishes, whereas any sum that adds the tiny ones
// together first (pairwise, blocked, vectorised) ends above 1.
TEST(SumSquares, OneAccumulatorInStorageOrder) {
    std::vector<double> v(64, 1e-8);
    v[0] = 1.0;
    double tiny = 0.0;
    for (std::size_t k = 1; k < v.size(); ++k) tiny += v[k] * v[k];
    ASSERT_NE(1.0 + tiny, 1.0);  // the fixture tells the orders apart
    EXPECT_EQ(denseSum(8, 8, v), 1.0);
    EXPECT_EQ(sparseSum(8, 8, v), 1.0);
    // The same values with the 1 last: now the tiny squares count.
    std::swap(v[0], v.back());
    EXPECT_EQ(bits(denseSum(8, 8, v)), bits(sequentialOracle(v)));
    EXPECT_GT(denseSum(8, 8, v), 1.0);
}

// Random matrices of widely spread magnitudes, a quarter zeros: the kernels
// match the one-at-a-time oracle, and a sparse matrix (with stored zeros)
// matches its full form, to the bit.
TEST(SumSquares, MatchesSequentialOracleAndFullFormToTheBit) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (auto [m, n] : {std::pair<std::uint64_t, std::uint64_t>{1, 1}, {7, 3}, {1, 1000}, {333, 97}}) {
        SCOPED_TRACE(testing::Message() << m << "-by-" << n);
        std::vector<double> a(m * n);
        for (double& x : a) x = (rng() % 4 == 0) ? 0.0 : std::ldexp(mantissa(rng), exponent(rng));
        const double expected = sequentialOracle(a);
        EXPECT_EQ(bits(denseSum(m, n, a)), bits(expected));
        EXPECT_EQ(bits(sparseSum(m, n, a)), bits(expected));
        Csc bare = toSparse(m, n, a, false);
        EXPECT_EQ(bits(sum_squares_sparse(n, bare.jc.data(), bare.values.data())), bits(expected));
    }
}

}  // namespace
