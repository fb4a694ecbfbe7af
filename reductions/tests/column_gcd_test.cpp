/*
 * Checks the column divisor reduction from the bottom up: first the signed remainder steps, then
 * the conversion of doubles, then whole columns that combine the two. The scalar function is
 * compared with fixed signs and with a recursive oracle over many pairs. The column tests turn
 * plain lists into compressed-column arrays and call the reduction directly, without a gateway.
 */
#include "column_gcd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace reductions;

const int intMin = std::numeric_limits<int>::min();
const int intMax = std::numeric_limits<int>::max();
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Euclid as written, with the remainder taken in 64 bits, where
// -2147483648 % -1 is an ordinary 0.
int gcdOracle(int a, int b) {
    if (b == 0) return a;
    return gcdOracle(b, static_cast<int>(static_cast<std::int64_t>(a) % b));
}

TEST(Gcd, SignRulesAndTheLowestInt) {
    struct Case {
        int a, b, expected;
    };
    // The sign falls out of the remainder steps: (-6, 4) goes to (4, -2) and then (-2, 0), giving
    // -2, while (-4, 6) goes to (6, -4), (-4, 2) and (2, 0), giving 2.
    const std::vector<Case> cases = {
        {12, 18, 6}, {18, 12, 6}, {7, 0, 7}, {0, 7, 7}, {0, 0, 0},
        {-6, 0, -6}, {0, -6, -6}, {-6, 4, -2}, {-6, -4, -2}, {-4, 6, 2},
        {6, -6, -6}, {-6, 6, 6}, {intMax, intMax - 1, 1},
        // each of these divides -2147483648 by -1 on the way
        {intMin, -1, -1}, {-1, intMin, -1},
        {intMin, 0, intMin}, {intMin, intMin, intMin}, {intMin, 6, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gcd(c.a, c.b), c.expected) << "gcd(" << c.a << ", " << c.b << ")";
    }
}

TEST(Gcd, MatchesEuclidOnRandomAndExtremePairs) {
    std::mt19937 rng(17);
    std::vector<int> pool = {intMin, intMin + 1, -2, -1, 0, 1, 2, intMax - 1, intMax};
    for (int k = 0; k < 200; ++k) pool.push_back(static_cast<int>(rng()));
    // The cast comes before the subtraction, so the result is signed and lies in -1000 .. 1000;
    // small values share factors far more often than full-range ones.
    for (int k = 0; k < 200; ++k) pool.push_back(static_cast<int>(rng() % 2001) - 1000);
    for (int a : pool) {
        for (int b : pool) {
            const int g = gcd(a, b);
            ASSERT_EQ(g, gcdOracle(a, b)) << "gcd(" << a << ", " << b << ")";
            // Widened to 64 bits because the magnitude of -2147483648 does not fit an int; the
            // remainders below are then 64-bit too. A zero divisor arises only from the pair (0,
            // 0) and is skipped.
            const std::int64_t d = std::llabs(g);
            if (d != 0) {
                ASSERT_EQ(a % d, 0);
                ASSERT_EQ(b % d, 0);
            }
        }
    }
}

TEST(TruncateToInt32, TowardZeroSaturatedNaNAsZero) {
    struct Case {
        double v;
        std::int32_t expected;
    };
    // 2147483647.9 and -2147483648.9 lie inside the open bounds and reach the cast, whereas
    // 2147483648.0 and -2147483649.0 sit on the bounds and saturate.
    const std::vector<Case> cases = {
        {6.9, 6}, {-4.2, -4}, {0.5, 0}, {-0.7, 0}, {-0.0, 0},
        {2147483647.0, intMax}, {2147483647.9, intMax}, {-2147483648.0, intMin},
        {-2147483648.9, intMin}, {2147483648.0, intMax}, {-2147483649.0, intMin},
        {4294967301.0, intMax},  // 2^32 + 5 saturates, never wraps to 5
        {1e300, intMax}, {-1e300, intMin}, {inf, intMax}, {-inf, intMin}, {nan, 0}, {-nan, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(truncate_to_int32(c.v), c.expected) << c.v;
}

// Compressed-column form of a list of columns, each with its stored values.
struct Columns {
    // The leading 0 keeps one more pointer than columns: {12, 18}, {}, {7} gives 0, 2, 2, 3.
    std::vector<std::uint64_t> jc{0};
    std::vector<double> values;
    explicit Columns(const std::vector<std::vector<double>>& cols) {
        for (const auto& c : cols) {
            values.insert(values.end(), c.begin(), c.end());
            jc.push_back(values.size());
        }
    }
};

TEST(ColumnGcd, OneDivisorPerColumn) {
    struct Case {
        std::vector<double> stored;
        double expected;
    };
    const std::vector<Case> cases = {
        {{12, 18}, 6}, {{}, 1}, {{7}, 7},
        {{9, 0, 6}, 3},                    // a stored zero takes no part
        {{0.5, -0.7}, 1}, {{0, 0}, 1},     // all truncate to 0
        {{2.9, 4.2}, 2}, {{7.5, 10.9}, 1},
        {{-6}, -6}, {{4, -6}, -2}, {{-4, -6}, -2}, {{6, -4}, 2},
        {{6, -6}, 6}, {{-6, 6}, -6},       // the new value is the first argument
        {{nan, 6, nan, 9}, 3}, {{nan}, 1},
        {{inf}, intMax}, {{-inf}, intMin}, {{1e10, 1}, 1}, {{-1e10}, intMin},
        {{-1, -2147483648.0}, -1}, {{-2147483648.0, -1}, -1},
    };
    // All cases become neighbouring columns of one matrix, so a divisor carried over from one
    // column would spoil the next.
    std::vector<std::vector<double>> cols;
    cols.reserve(std::size(cases));
    for (const Case& c : cases) cols.push_back(c.stored);
    Columns s(cols);
    std::vector<double> out(cases.size() + 1, -99.0);
    column_gcd(cases.size(), s.jc.data(), s.values.data(), out.data());
    for (std::size_t c = 0; c < cases.size(); ++c) EXPECT_EQ(out[c], cases[c].expected) << "column " << c;
    EXPECT_EQ(out.back(), -99.0);  // nothing written past column n-1
}

TEST(ColumnGcd, ReadsOnlyTheRangesItsColumnPointersName) {
    const std::vector<double> values = {12, 18, nan, nan};
    // Column 1 runs from 2 to 1. The reduction must compare k < end before it forms end - k, which
    // would wrap to a huge unsigned count.
    const std::vector<std::uint64_t> jc = {0, 2, 1, 1};  // {12, 18}, none (decreasing), {}
    std::vector<double> out(3);
    column_gcd(3, jc.data(), values.data(), out.data());
    EXPECT_EQ(out, (std::vector<double>{6, 1, 1}));
    column_gcd(0, jc.data(), nullptr, nullptr);  // no columns: nothing read or written
}

}  // namespace
