// Kernel tests of the weighted pooling: worked cases, the exact merge
// arithmetic, the no-block case, and random inputs against a plain
// transcription of the procedure, compared bit for bit.
#include "pooling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace isotone;

using u64 = std::uint64_t;
const double nan = std::numeric_limits<double>::quiet_NaN();

struct Block {
    double value, weight;
};

struct Fit {
    std::vector<Block> blocks;
    std::vector<double> x;
};

// Runs the two passes as the gateway does, copying the block list out between them.
Fit run(const std::vector<double>& b, const std::vector<double>& w, const std::vector<u64>& g) {
    const u64 n = b.size();
    Fit f;
    f.x.assign(n, 0.0);
    std::vector<u64> start(n, 0xdeadbeef);
    std::vector<double> weight(n, -7.0);
    const u64 d = pool_groups(n, b.data(), w.data(), g.data(), g.size() - 1, f.x.data(),
                              start.data(), weight.data());
    EXPECT_LE(d, n);
    for (u64 t = 0; t < d; ++t) {
        EXPECT_GE(start[t], t) << "block " << t << " starts before its own slot";
        f.blocks.push_back({f.x[t], weight[t]});
    }
    expand_blocks(n, d, start.data(), f.x.data());
    return f;
}

// The procedure written out plainly: one stack per group, values in their own
// array, expansion from left to right.
Fit oracle(const std::vector<double>& b, const std::vector<double>& w, const std::vector<u64>& g) {
    Fit f;
    f.x.assign(b.size(), 0.0);
    for (std::size_t k = 0; k + 1 < g.size(); ++k) {
        std::vector<double> val, wt;
        std::vector<u64> len;
        for (u64 j = g[k]; j < g[k + 1]; ++j) {
            val.push_back(b[j]);
            wt.push_back(w[j]);
            len.push_back(1);
            while (val.size() > 1 && val.back() >= val[val.size() - 2]) {
                std::size_t i = val.size() - 2;
                double num = val[i] * wt[i];
                num = num + val[i + 1] * wt[i + 1];
                double den = wt[i] + wt[i + 1];
                val[i] = num / den;
                wt[i] = den;
                len[i] += len[i + 1];
                val.pop_back();
                wt.pop_back();
                len.pop_back();
            }
        }
        u64 p = g[k];
        for (std::size_t i = 0; i < val.size(); ++i) {
            f.blocks.push_back({val[i], wt[i]});
            for (u64 r = 0; r < len[i]; ++r) f.x[p++] = val[i];
        }
    }
    return f;
}

bool sameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

void expectSameBits(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(sameBits(got[i], want[i]))
            << what << "[" << i << "]: " << std::hexfloat << got[i] << " vs " << want[i];
}

void expectSameFit(const Fit& got, const Fit& want) {
    std::vector<double> gv, gw, wv, ww;
    for (auto& blk : got.blocks) gv.push_back(blk.value), gw.push_back(blk.weight);
    for (auto& blk : want.blocks) wv.push_back(blk.value), ww.push_back(blk.weight);
    expectSameBits(gv, wv, "block value");
    expectSameBits(gw, ww, "block weight");
    expectSameBits(got.x, want.x, "x");
}

struct Case {
    const char* name;
    std::vector<double> b, w;
    std::vector<u64> g;  // empty: one group over all positions
    std::vector<Block> blocks;
    std::vector<double> x;
};

TEST(PoolGroups, WorkedCases) {
    const std::vector<Case> cases = {
        {"rising pair pools", {1, 2}, {1, 1}, {}, {{1.5, 2}}, {1.5, 1.5}},
        {"falling pair stays", {2, 1}, {1, 1}, {}, {{2, 1}, {1, 1}}, {2, 1}},
        {"equal neighbours pool", {3, 3}, {1, 1}, {}, {{3, 2}}, {3, 3}},
        {"weighted mean", {1, 2}, {3, 1}, {}, {{1.25, 4}}, {1.25, 1.25}},
        {"pool that grows twice", {1, 3, 2}, {1, 1, 1}, {}, {{2, 3}}, {2, 2, 2}},
        {"strictly decreasing unchanged", {5, 4, -1, -8}, {1, 2, 3, 4}, {},
         {{5, 1}, {4, 2}, {-1, 3}, {-8, 4}}, {5, 4, -1, -8}},
        {"pool reaches back over several blocks", {4, 3, 2, 9}, {1, 1, 1, 1}, {}, {{4.5, 4}},
         {4.5, 4.5, 4.5, 4.5}},
        {"groups never pool across", {1, 2, 3, 4}, {1, 1, 1, 1}, {0, 2, 4}, {{1.5, 2}, {3.5, 2}},
         {1.5, 1.5, 3.5, 3.5}},
        {"empty group is absent", {1, 2, 3, 4}, {1, 1, 1, 1}, {0, 2, 2, 4}, {{1.5, 2}, {3.5, 2}},
         {1.5, 1.5, 3.5, 3.5}},
        {"singleton groups", {1, 2, 3}, {1, 1, 1}, {0, 1, 2, 3}, {{1, 1}, {2, 1}, {3, 1}}, {1, 2, 3}},
        {"NaN never pools", {1, nan, 2}, {1, 1, 1}, {}, {{1, 1}, {nan, 1}, {2, 1}}, {1, nan, 2}},
        {"zero total weight gives NaN", {1, 2}, {0, 0}, {}, {{nan, 0}}, {nan, nan}},
        {"one position", {7}, {0.5}, {}, {{7, 0.5}}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u64> g = c.g.empty() ? std::vector<u64>{0, c.b.size()} : c.g;
        Fit got = run(c.b, c.w, g);
        // 0/0 is NaN of whatever sign the processor produces; compare NaN as NaN.
        ASSERT_EQ(got.blocks.size(), c.blocks.size());
        for (std::size_t t = 0; t < c.blocks.size(); ++t) {
            const Block& want = c.blocks[t];
            EXPECT_TRUE(std::isnan(want.value) ? std::isnan(got.blocks[t].value)
                                               : got.blocks[t].value == want.value)
                << "block " << t << " value " << got.blocks[t].value;
            EXPECT_EQ(got.blocks[t].weight, want.weight) << "block " << t;
        }
        ASSERT_EQ(got.x.size(), c.x.size());
        for (std::size_t p = 0; p < c.x.size(); ++p)
            EXPECT_TRUE(std::isnan(c.x[p]) ? std::isnan(got.x[p]) : got.x[p] == c.x[p])
                << "x[" << p << "] = " << got.x[p];
    }
}

// Each operation of a merge is rounded on its own: a fused multiply-add, or the
// mean of all three positions taken at once, gives other bits here.
TEST(PoolGroups, MergeRoundsEachOperation) {
    {
        // 4.5*2.4 + 7.5*2.1 over 4.5: under contraction either product feeding
        // a fused add gives 0x1.799999999999ap+2.
        Fit f = run({4.5, 7.5}, {2.4, 2.1}, {0, 2});
        ASSERT_EQ(f.blocks.size(), 1u);
        EXPECT_TRUE(sameBits(f.blocks[0].value, 0x1.7999999999999p+2)) << std::hexfloat << f.blocks[0].value;
        EXPECT_TRUE(sameBits(f.blocks[0].weight, 0x1.2p+2)) << std::hexfloat << f.blocks[0].weight;
    }
    {
        // Two merges in sequence; the one-shot weighted mean is 0x1.53bbbbbbbbbbcp+2.
        Fit f = run({1.5, 7.6, 7.0}, {2.9, 2.9, 2.6}, {0, 3});
        ASSERT_EQ(f.blocks.size(), 1u);
        EXPECT_TRUE(sameBits(f.blocks[0].value, 0x1.53bbbbbbbbbbbp+2)) << std::hexfloat << f.blocks[0].value;
        EXPECT_TRUE(sameBits(f.blocks[0].weight, 0x1.0cccccccccccdp+3)) << std::hexfloat << f.blocks[0].weight;
        for (double v : f.x) EXPECT_TRUE(sameBits(v, 0x1.53bbbbbbbbbbbp+2));
    }
}

// Without any block the expansion writes nothing at all.
TEST(PoolGroups, NoBlockTouchesNothing) {
    const double sentinel = -123.25;
    struct NoBlock {
        const char* name;
        std::vector<u64> g;
    };
    const u64 n = 3;
    const std::vector<NoBlock> cases = {
        {"no group", {3}},
        {"every group empty", {3, 3, 3}},
        {"group starting at the end", {3, 3}},
    };
    const std::vector<double> b = {1, 2, 3}, w = {1, 1, 1};
    for (const NoBlock& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x(n, sentinel), weight(n, sentinel);
        std::vector<u64> start(n, 77);
        const u64 d = pool_groups(n, b.data(), w.data(), c.g.data(), c.g.size() - 1, x.data(),
                                  start.data(), weight.data());
        EXPECT_EQ(d, 0u);
        expand_blocks(n, d, start.data(), x.data());
        for (double v : x) EXPECT_EQ(v, sentinel);
    }
    // n = 0: no storage at all behind the pointers.
    const u64 g0[] = {0, 0};
    EXPECT_EQ(pool_groups(0, nullptr, nullptr, g0, 1, nullptr, nullptr, nullptr), 0u);
    expand_blocks(0, 0, nullptr, nullptr);
}

// Positions before the first boundary lie in no group: the expansion leaves them.
TEST(PoolGroups, PositionsBeforeFirstGroupAreNotExpanded) {
    std::vector<double> x(4, 0.0), weight(4);
    std::vector<u64> start(4);
    const std::vector<double> b = {9, 9, 2, 1}, w = {1, 1, 1, 1};
    const u64 g[] = {2, 4};
    const u64 d = pool_groups(4, b.data(), w.data(), g, 1, x.data(), start.data(), weight.data());
    ASSERT_EQ(d, 2u);
    EXPECT_EQ(start[0], 2u);
    EXPECT_EQ(start[1], 3u);
    expand_blocks(4, d, start.data(), x.data());
    EXPECT_EQ(x, (std::vector<double>{2, 1, 2, 1}));
}

// Random inputs, ties and groups (empty ones too) against the transcription,
// bit for bit; positive weights also give a fit that never increases in a group.
TEST(PoolGroups, MatchesTranscriptionOnRandomInputs) {
    std::mt19937_64 rng(20240611);
    for (int trial = 0; trial < 3000; ++trial) {
        const u64 n = rng() % 40;
        const bool ties = trial % 2 == 0;  // few distinct values: many equal neighbours
        const bool positive = trial % 3 != 0;
        std::uniform_real_distribution<double> real(-10, 10), pos(0.01, 5);
        std::vector<double> b(n), w(n);
        for (u64 i = 0; i < n; ++i) {
            b[i] = ties ? double(rng() % 4) : real(rng) + 0.03 * double(i);
            w[i] = positive ? pos(rng) : (rng() % 5 == 0 ? 0.0 : real(rng));
            if (!positive && rng() % 20 == 0) b[i] = nan;
        }
        std::vector<u64> g = {0};
        while (g.back() < n) {
            u64 len = rng() % 3 == 0 ? 0 : rng() % (n + 1);
            g.push_back(std::min<u64>(n, g.back() + len));
        }
        if (g.size() == 1) g.push_back(n);

        SCOPED_TRACE(testing::Message() << "trial " << trial << " n " << n);
        Fit got = run(b, w, g);
        expectSameFit(got, oracle(b, w, g));
        if (positive) {
            for (std::size_t k = 0; k + 1 < g.size(); ++k)
                for (u64 j = g[k] + 1; j < g[k + 1]; ++j) ASSERT_LE(got.x[j], got.x[j - 1]);
        }
        if (HasFailure()) return;
    }
}

}  // namespace
