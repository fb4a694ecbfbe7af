/*
 * Checks the in-place steppers behind CIdxComb and CombWithRep against brute-force lists built
 * without them. enumerate drives a stepper from a starting combination until it returns false,
 * collecting each state on the way, and the result must equal the reference list in content and
 * order and have the size choose gives. Further tests pin down the size fields, the refused sizes
 * and stepping at the top of the 32-bit range.
 */
#include "CIdxComb.h"
#include "CombWithRep.h"
#include "choose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace combinations;

using Seq = std::vector<std::vector<unsigned int>>;

// Every k-subset of 0 ... n-1 from the bit masks, sorted lexicographically.
Seq allSubsets(unsigned n, unsigned k) {
    Seq out;
    // The shift needs n below 32; the callers here stop at 11.
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        std::vector<unsigned int> s;
        for (unsigned b = 0; b < n; ++b)
            if (mask & (1u << b)) s.push_back(b);
        if (s.size() == k) out.push_back(s);
    }
    // Mask order is not lexicographic: for n = 4, k = 2, {1,2} is mask 6 and comes before {0,3},
    // mask 9.
    std::sort(out.begin(), out.end());
    return out;
}

// Every non-decreasing k-sequence over 0 ... n-1: counting in base n visits
// all n^k sequences in lexicographic order; keep the non-decreasing ones.
Seq allMultisets(unsigned n, unsigned k) {
    Seq out;
    // Without this return n - 1 would wrap and the digits would count through the whole unsigned
    // range.
    if (n == 0) return out;
    std::vector<unsigned int> d(k, 0);
    for (;;) {
        if (std::is_sorted(d.begin(), d.end())) out.push_back(d);
        // Adds one with carry from the last digit: with n = 3, {0,2} becomes {1,0}, which is not
        // sorted and so is not kept. If i reaches 0, each digit was n - 1 and the count is done.
        unsigned i = k;
        while (i > 0 && d[i - 1] == n - 1) d[--i] = 0;
        if (i == 0) return out;
        ++d[i - 1];
    }
}

// Runs an enumerator from `first` until it reports the end; the vector has
// two sentinel elements past k that must never change.
template <class Step>
Seq enumerate(std::vector<unsigned int> first, Step step) {
    const unsigned k = first.size();
    std::vector<unsigned int> v(k + 2);
    std::copy(first.begin(), first.end(), v.begin());
    v[k] = 77;
    v[k + 1] = 78;
    Seq out;
    for (;;) {
        out.emplace_back(v.begin(), v.begin() + k);
        // The copy includes the sentinels, so the comparison on the final step covers them too.
        const std::vector<unsigned int> before = v;
        if (!step(v)) {
            EXPECT_EQ(v, before) << "the last combination must be left unchanged";
            break;
        }
        EXPECT_EQ(v[k], 77u);
        EXPECT_EQ(v[k + 1], 78u);
        // Stops a stepper that never reports the end; the longest full run here has 792 entries.
        if (out.size() > 100000) break;
    }
    return out;
}

TEST(CIdxComb, VisitsEverySubsetInLexicographicOrder) {
    for (unsigned n = 1; n <= 11; ++n)
        for (unsigned k = 1; k <= n; ++k) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
            CIdxComb c;
            c.Init(2, 1);
            ASSERT_TRUE(c.SetSizes(n, k));
            std::vector<unsigned int> first(k);
            for (unsigned i = 0; i < k; ++i) first[i] = i;
            const Seq got = enumerate(first, [&](std::vector<unsigned int>& v) { return c.GetNextComb(v); });
            EXPECT_EQ(got, allSubsets(n, k));
            EXPECT_EQ(got.size(), choose(n, k));
        }
}

TEST(CIdxComb, InitDefaultsAndSetSizesRefusals) {
    auto fields = [](const CIdxComb& c) { return std::vector<unsigned>{c.m_k, c.m_lastIdx, c.m_n, c.m_maxIdx}; };
    CIdxComb c;
    c.Init(0, 0);
    EXPECT_EQ(fields(c), (std::vector<unsigned>{1, 0, 2, 1}));
    c.Init(5, 3);
    EXPECT_EQ(fields(c), (std::vector<unsigned>{3, 2, 5, 4}));
    c.Init(2, 1);
    // These are k above n, n = 0, k = 0 and both zero. A refused call must keep the sizes set
    // before it.
    for (auto [n, k] : {std::pair{3u, 5u}, {0u, 1u}, {4u, 0u}, {0u, 0u}}) {
        EXPECT_FALSE(c.SetSizes(n, k)) << n << " " << k;
        EXPECT_EQ(fields(c), (std::vector<unsigned>{1, 0, 2, 1}));
    }
    EXPECT_TRUE(c.SetSizes(3, 3));
    EXPECT_EQ(fields(c), (std::vector<unsigned>{3, 2, 3, 2}));
    // Sizes near the top of the 32-bit range: the largest values still step.
    ASSERT_TRUE(c.SetSizes(~0u, 2));
    // With n = 2^32 - 1 the largest index is ~0u - 1. The last element is already there, so the
    // step must raise the first one, which gives the final subset.
    std::vector<unsigned int> v{~0u - 3, ~0u - 1};
    const Seq got = enumerate(v, [&](std::vector<unsigned int>& w) { return c.GetNextComb(w); });
    EXPECT_EQ(got, (Seq{{~0u - 3, ~0u - 1}, {~0u - 2, ~0u - 1}}));
}

TEST(CombWithRep, VisitsEveryMultisetInLexicographicOrder) {
    for (unsigned n = 1; n <= 6; ++n)
        for (unsigned k = 1; k <= 7; ++k) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
            const Seq got = enumerate(std::vector<unsigned int>(k, 0),
                                      [&](std::vector<unsigned int>& v) { return CombWithRep(n, k, v); });
            EXPECT_EQ(got, allMultisets(n, k));
            EXPECT_EQ(got.size(), choose(n + k - 1, k));
        }
}

TEST(CombWithRep, EmptySizesNeverReadTheVector) {
    std::vector<unsigned int> none;
    EXPECT_FALSE(CombWithRep(0, 3, none));
    EXPECT_FALSE(CombWithRep(5, 0, none));
    std::vector<unsigned int> v{4, 9};
    EXPECT_FALSE(CombWithRep(0, 2, v));
    EXPECT_EQ(v, (std::vector<unsigned int>{4, 9}));
    // The top of the 32-bit range steps without wrapping.
    std::vector<unsigned int> top{~0u - 3, ~0u - 2};
    // Here n = ~0u - 1, so the largest value is ~0u - 2 and only the first element can still rise.
    const Seq got = enumerate(top, [](std::vector<unsigned int>& w) { return CombWithRep(~0u - 1, 2, w); });
    EXPECT_EQ(got, (Seq{{~0u - 3, ~0u - 2}, {~0u - 2, ~0u - 2}}));
}

}  // namespace
