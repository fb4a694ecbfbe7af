#include "choose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace combinations;

using u128 = unsigned __int128;
constexpr u128 kMax64 = ~std::uint64_t{0};

// Expected outcome of choose(n, k): the value, or an overflow because some
// binom(n, i), 1 <= i <= k, exceeds 2^64 - 1. Row entries are exact in 128 bits.
struct Expected {
    bool overflows;
    std::uint64_t value;
};

Expected expectFromRow(const std::vector<u128>& row, std::uint64_t k) {
    const std::uint64_t n = row.size() - 1;
    if (k > n) return {false, 0};
    for (std::uint64_t i = 1; i <= k; ++i)
        if (row[i] > kMax64) return {true, 0};
    return {false, static_cast<std::uint64_t>(row[k])};
}

void expectChoose(std::uint64_t n, std::uint64_t k, const Expected& e) {
    SCOPED_TRACE("choose(" + std::to_string(n) + ", " + std::to_string(k) + ")");
    if (e.overflows) {
        try {
            choose(n, k);
            ADD_FAILURE() << "no overflow";
        } catch (const std::overflow_error& err) {
            EXPECT_STREQ(err.what(), "overflow in choose");
        }
    } else {
        EXPECT_EQ(choose(n, k), e.value);
    }
}

// Every n up to 130 and every k up to n + 2 against Pascal's triangle, which
// covers the boundary of row 68 (binom(68, 30) fits, binom(68, 31) does not)
// and the rows whose last entries fit while their middle does not.
TEST(Choose, MatchesPascalTriangleAndItsOverflowBoundary) {
    std::vector<u128> row{1};
    for (std::uint64_t n = 0; n <= 130; ++n) {
        for (std::uint64_t k = 0; k <= n + 2; ++k) expectChoose(n, k, expectFromRow(row, k));
        std::vector<u128> next(row.size() + 1, 1);
        // Entries beyond 2^64 are capped so that later rows stay in 128 bits.
        for (std::size_t i = 1; i < row.size(); ++i) {
            const u128 s = row[i - 1] + row[i];
            next[i] = s > kMax64 ? kMax64 + 1 : s;
        }
        row = next;
    }
}

TEST(Choose, NamedValues) {
    struct Case {
        std::uint64_t n, k, value;
    } cases[] = {
        {5, 2, 10}, {7, 2, 21}, {6, 3, 20}, {4, 0, 1}, {3, 5, 0}, {0, 0, 1}, {0, 1, 0},
        {67, 67, 1}, {67, 33, 14226520737620288370ull}, {68, 30, 17876288714431443296ull},
        {~0ull, 0, 1}, {~0ull, 1, ~0ull},
    };
    for (const Case& c : cases) expectChoose(c.n, c.k, {false, c.value});
    expectChoose(68, 31, {true, 0});
    expectChoose(68, 68, {true, 0});
    expectChoose(~0ull, 2, {true, 0});
}

// binom(n, i) for i <= 3 in 128 bits, for n far beyond Pascal's table.
Expected expectSmallK(std::uint64_t n, std::uint64_t k) {
    if (k > n) return {false, 0};
    u128 r = 1;
    for (std::uint64_t i = 1; i <= k; ++i) {
        r = r * (n - i + 1) / i;
        if (r > kMax64) return {true, 0};
    }
    return {false, static_cast<std::uint64_t>(r)};
}

// Largest n with binom(n, k) <= 2^64 - 1, by bisection on the 128-bit value.
std::uint64_t largestFitting(std::uint64_t k, std::uint64_t hi) {
    std::uint64_t lo = k;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo + 1) / 2;
        if (expectSmallK(mid, k).overflows) hi = mid - 1; else lo = mid;
    }
    return lo;
}

TEST(Choose, OverflowTestIsExactForLargeN) {
    for (std::uint64_t k : {2ull, 3ull}) {
        const std::uint64_t last = largestFitting(k, k == 2 ? 1ull << 33 : 1ull << 23);
        expectChoose(last, k, expectSmallK(last, k));
        expectChoose(last + 1, k, {true, 0});
    }
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::uint64_t n = rng() >> (rng() % 64);
        const std::uint64_t k = rng() % 4;
        expectChoose(n, k, expectSmallK(n, k));
    }
}

TEST(ChooseGcd, EuclidAgreesWithStandardGcd) {
    EXPECT_EQ(gcd(12, 18), 6u);
    EXPECT_EQ(gcd(7, 0), 7u);
    EXPECT_EQ(gcd(0, 7), 7u);
    EXPECT_EQ(gcd(0, 0), 0u);
    EXPECT_EQ(gcd(~0ull, ~0ull - 1), 1u);
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 1000; ++trial) {
        const std::uint64_t c = rng() >> 40;
        const std::uint64_t a = (rng() >> 30) * c, b = (rng() >> 30) * c;
        EXPECT_EQ(gcd(a, b), std::gcd(a, b)) << a << " " << b;
    }
}

}  // namespace
