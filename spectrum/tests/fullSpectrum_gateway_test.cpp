// fullSpectrum through the stand-in host: the order of the checks, V and D
// (exact sparse structure), the flag, the upper triangle only, and the
// output slots the host provides.
#include "eigen_checks.h"
#include "gateway_support.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;
using namespace gateway_support;
using namespace eigen_checks;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

CallResult full_spectrum(int nlhs, const std::vector<const Array*>& in) {
    return call("fullSpectrum", nlhs, in);
}

// D must be n-by-n sparse with exactly the n diagonal entries stored.
void expectDiagonal(const mxArray* d, mwSize n) {
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(mxIsSparse(d) && mxIsDouble(d) && !mxIsComplex(d));
    ASSERT_EQ(mxGetM(d), n);
    ASSERT_EQ(mxGetN(d), n);
    for (mwSize j = 0; j <= n; ++j) EXPECT_EQ(mxGetJc(d)[j], j);
    for (mwSize i = 0; i < n; ++i) EXPECT_EQ(mxGetIr(d)[i], i);
}

}  // namespace

TEST(SpectrumFullGateway, RefusesInTheOrderOfItsChecks) {
    Array sq = full(2, 2, {1, 2, 2, 1}), wide = full(2, 3), sparseWide = sparse(2, 3, {{0, 0, 1}});
    Array sparseSq = sparse(3, 3, {{0, 0, 1}}), one = scalar(1);
    Array cplx = complexFull(2, 2, {1, 0, 0, 1}, {0, 1, 1, 0}), sgl = single(1, 1, {1.f});
    Array i32 = int32(1, 1, {1}), lgc = logical(1, 1, {true}), chr = str("a"), empty0 = empty(1, 0);
    const struct {
        std::string name;
        int nlhs;
        std::vector<const Array*> in;
        std::string message;
    } cases[] = {
        {"three inputs, three outputs", 3, {&wide, &wide, &wide}, "spectrumOf: requires at most 2 input arguments."},
        {"three outputs", 3, {&wide}, "spectrumOf: requires at most 2 output argument."},
        {"no input", 1, {}, "spectrumOf: requires at least 1 input argument."},
        {"not square", 1, {&wide}, "spectrumOf: matrix must be square."},
        {"sparse, not square", 1, {&sparseWide}, "spectrumOf: matrix must be square."},
        {"sparse", 1, {&sparseSq}, "spectrumOf: sparse matrix not allowed."},
        {"complex", 1, {&cplx}, "spectrumOf: matrix must be real double."},
        {"single", 1, {&sgl}, "spectrumOf: matrix must be real double."},
        {"int32", 1, {&i32}, "spectrumOf: matrix must be real double."},
        {"logical", 1, {&lgc}, "spectrumOf: matrix must be real double."},
        {"char", 1, {&chr}, "spectrumOf: matrix must be real double."},
        {"empty flag", 1, {&sq, &empty0}, "spectrumOf: flag must be a non-empty real double array."},
        {"logical flag", 1, {&sq, &lgc}, "spectrumOf: flag must be a non-empty real double array."},
        {"complex flag", 1, {&sq, &cplx}, "spectrumOf: flag must be a non-empty real double array."},
        {"single flag", 1, {&sq, &sgl}, "spectrumOf: flag must be a non-empty real double array."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(full_spectrum(c.nlhs, c.in), c.message);
    }
}

// Order 60 takes the divide-and-conquer path; the NaN lower triangle and the
// unchanged input show that only the upper triangle is read, on a copy.
TEST(SpectrumFullGateway, ReturnsEigenvectorsAndSparseDiagonalOfTheUpperTriangle) {
    const std::size_t n = 60;
    const Matrix a = randomSymmetric(n, 3);
    Array in = full(n, n, poisonLower(a, n));
    const auto before = bytes(in.get());

    CallResult r = full_spectrum(2, {&in});
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(bytes(in.get()), before);
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);  // both workspaces released
    expectFullDouble(r.out(0), n, n);
    expectDiagonal(r.out(1), n);
    const double* v = mxGetPr(r.out(0));
    const double* w = mxGetPr(r.out(1));
    EXPECT_LT(residualRatio(a, n, v, w, n), kRatioBound);
    EXPECT_LT(orthonormalityRatio(v, n, n), kRatioBound);
    EXPECT_TRUE(ascending(w, n));

    // One slot (nlhs 0 or 1): the same V, the eigenvalues kept in scratch.
    for (int nlhs : {0, 1}) {
        CallResult one = full_spectrum(nlhs, {&in});
        ASSERT_TRUE(one.ok()) << one.message;
        EXPECT_EQ(one.strayBlocks, 0u);  // the eigenvalues' scratch too
        ASSERT_EQ(one.outputs.size(), 1u);
        EXPECT_EQ(bytes(one.out(0)), bytes(r.out(0)));
    }
}

TEST(SpectrumFullGateway, FlagOneSelectsEigenvectorsAnythingElseValuesOnly) {
    const std::size_t n = 5;
    const Matrix a = randomSymmetric(n, 9);
    Array in = full(n, n, a);
    CallResult ref = full_spectrum(2, {&in});
    ASSERT_TRUE(ref.ok());
    const std::vector<double> w = values(ref.out(1));
    const double tol = kRatioBound * n * eps() * frobenius(a.data(), n * n);
    const struct { double flag; bool vectors; } cases[] = {
        {1, true}, {1.7, true}, {0, false}, {0.9, false}, {2, false}, {-1, false},
        {kNaN, false}, {1e300, false}, {-1e300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        Array flag = row({c.flag, 1.0});  // only the first element counts
        CallResult r = full_spectrum(2, {&in, &flag});
        ASSERT_TRUE(r.ok()) << r.message;
        expectDiagonal(r.out(1), n);
        const std::vector<double> got = values(r.out(1));
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(got[i], w[i], tol);
        if (c.vectors)
            EXPECT_EQ(bytes(r.out(0)), bytes(ref.out(0)));
        else  // the solver's leftovers are not eigenvectors
            EXPECT_GT(residualRatio(a, n, mxGetPr(r.out(0)), got.data(), n), 1e6);
    }
}

TEST(SpectrumFullGateway, SmallOrdersAndZeroEigenvalues) {
    Array none = empty(0, 0);
    CallResult r0 = full_spectrum(2, {&none});
    ASSERT_TRUE(r0.ok()) << r0.message;
    expectFullDouble(r0.out(0), 0, 0);
    expectDiagonal(r0.out(1), 0);

    Array oneByOne = scalar(-4.5);
    CallResult r1 = full_spectrum(2, {&oneByOne});
    ASSERT_TRUE(r1.ok()) << r1.message;
    EXPECT_EQ(values(r1.out(0)), std::vector<double>{1.0});
    expectDiagonal(r1.out(1), 1);
    EXPECT_EQ(values(r1.out(1)), std::vector<double>{-4.5});

    // Exact zero eigenvalues are stored entries like any other.
    Array zeros = full(3, 3, {0, kNaN, kNaN, 0, 2, kNaN, 0, 0, 0});
    CallResult rz = full_spectrum(2, {&zeros});
    ASSERT_TRUE(rz.ok()) << rz.message;
    expectDiagonal(rz.out(1), 3);
    EXPECT_EQ(values(rz.out(1)), (std::vector<double>{0, 0, 2}));
}

// NaN or Inf anywhere LAPACK reads (upper triangle, diagonal) is refused
// before it runs; the strictly lower triangle is never read; very large and
// subnormal entries are ordinary input.
TEST(SpectrumFullGateway, NonFiniteUpperTriangleIsRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const char* message = "spectrumOf: matrix must not contain NaN or Inf.";
    for (const std::vector<double>& values :
         {std::vector<double>{kNaN, 1, 1, 2}, {1, 1, inf, 2}, {1, 1, 1, -inf}, {1, kNaN, kNaN, 2}}) {
        Array a = full(2, 2, values);
        Array flag = scalar(0);
        expectRefused(full_spectrum(2, {&a}), message);
        expectRefused(full_spectrum(1, {&a, &flag}), message);
    }
    std::vector<double> diagonalNaN(std::size_t{50} * 50, 0.0);
    diagonalNaN[20 + 20 * 50] = kNaN;
    Array big = full(50, 50, diagonalNaN);
    expectRefused(full_spectrum(2, {&big}), message);

    Array lowerOnly = full(2, 2, {1, kNaN, 0, 2});  // (2, 1) is not read
    EXPECT_TRUE(full_spectrum(2, {&lowerOnly}).ok());
    for (double x : {1e308, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
        Array a = full(2, 2, {x, 0, 0, x});
        CallResult r = full_spectrum(2, {&a});
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_DOUBLE_EQ(mxGetPr(r.out(1))[0], x);
    }
}

// The memory guard counts V, D (3n + 1 values and indices) and the
// workspaces for the job: eigenvalues alone need far less than vectors.
TEST(SpectrumFullGateway, MemoryGuardCountsTheWorkspaceOfTheJob) {
    const std::size_t n = 100;
    std::vector<double> diagonal(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) diagonal[i + i * n] = static_cast<double>(i);
    Array a = full(n, n, diagonal), zero = scalar(0);
    const std::uint64_t need = n * n * 8 + (3 * n + 1) * 8 + (2 * n * n + 6 * n + 1) * 8 + (5 * n + 3) * 8;
    ASSERT_TRUE(full_spectrum(2, {&a}).ok());  // the library's buffer is there: the need is the call's own
    standin::setAvailableMemory(need - 1);
    CallResult refused = full_spectrum(2, {&a});
    EXPECT_EQ(refused.identifier, "MATLAB:fullSpectrum:outOfMemory");
    EXPECT_EQ(refused.message, "spectrumOf: the call needs 251.2 kB of memory but only 251.2 kB is available.");
    EXPECT_TRUE(refused.outputs.empty());
    EXPECT_EQ(refused.strayArrays, 0u);
    EXPECT_EQ(refused.strayBlocks, 0u);
    standin::setAvailableMemory(need);
    CallResult r = full_spectrum(2, {&a});
    EXPECT_TRUE(r.ok()) << r.message;
    // Eigenvalues alone: V, D and 2n + n * (block size) doubles.
    standin::setAvailableMemory(need / 2);
    CallResult values = full_spectrum(2, {&a, &zero});
    ASSERT_TRUE(values.ok()) << values.message;
    EXPECT_EQ(mxGetPr(values.out(1))[n - 1], static_cast<double>(n - 1));
    standin::useMachineMemory();
}

// An array of more dimensions is read as its rows by the product of its other
// dimensions, elements in storage order: 2-by-1-by-2 is the 2-by-2 matrix of
// the same elements, with 2-by-2 outputs; 2-by-2-by-2 (2 by 4) is not square.
TEST(SpectrumFullGateway, ArraysOfMoreDimensionsAreRowsByTheRest) {
    Array nd = ndArray({2, 1, 2}, {2, 1, 1, 2}), A = full(2, 2, {2, 1, 1, 2}), cube = ndArray({2, 2, 2});
    CallResult r = full_spectrum(2, {&nd}), ref = full_spectrum(2, {&A});
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_TRUE(ref.ok()) << ref.message;
    EXPECT_EQ(dims(r.out(0)), (std::vector<mwSize>{2, 2}));
    EXPECT_EQ(values(r.out(0)), values(ref.out(0)));
    EXPECT_EQ(values(r.out(1)), values(ref.out(1)));
    expectRefused(full_spectrum(2, {&cube}), "spectrumOf: matrix must be square.");
}
