// The engines for whole-number networks (search trees, push-relabel)
// against the plain procedure and the Dinic kernel: the same bits of val and
// the same labels on random networks and on the classic families, the rule
// that decides which inputs they take and which engine runs, and unbounded
// flows. Built twice: with either side of the cut labelled.
#include "max_flow.h"
#include "min_cut.h"
#include "network.h"
#include "network_families.h"
#include "reference_flow.h"
#include "sparse_fixture.h"
#include "engine_choice.h"
#include "push_relabel.h"
#include "search_trees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using flow_test::bits;
using flow_test::sparse_matrix;

// Runs the whole-number engines on the same sparse matrices as the Dinic kernel and, for smaller
// networks, the plain procedure, and demands equal values and labels. The random, grid and family
// tests build entry lists, compress them and leave the comparing to expect_procedure; the others
// check results worked out by hand. Labels can be compared across engines because the vertices
// reachable from s in the residual network, and those that reach t, are the same for every maximum
// flow. flow_test::side fixes which of the two sets a build asks for.
const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();

struct entry {
    std::uint64_t from, to;
    double cap;
};

// Fixes the element type as entry, so that callers can pass a braced list, from which a template
// could not deduce it.
sparse_matrix to_sparse(std::uint64_t n, std::vector<entry> entries) {
    return flow_test::to_sparse(n, std::move(entries));
}

// The engines for whole numbers, each as a function of the matrix.
struct whole_engine {
    const char* name;
    // Takes the capacities as doubles; the last argument receives the labels.
    flow::search_tree_result (*run)(std::uint64_t, const std::uint64_t*, const std::uint64_t*, const double*,
                                    std::int32_t, std::int32_t, flow::cut_side, std::vector<unsigned char>&);
    // The same call for a logical matrix, whose values are bytes instead of doubles.
    flow::search_tree_result (*run_logical)(std::uint64_t, const std::uint64_t*, const std::uint64_t*,
                                            const unsigned char*, std::int32_t, std::int32_t, flow::cut_side,
                                            std::vector<unsigned char>&);
};
// The engines with their conversion of the matrix on `threads` threads.
template <class Value, int threads>
flow::search_tree_result trees(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, const Value* v,
                               std::int32_t s, std::int32_t t, flow::cut_side side, std::vector<unsigned char>& labels) {
    return flow::search_tree_min_cut(n, jc, ir, v, s, t, side, labels, threads);
}
// The search trees' solve on `threads` threads from regions of 4 vertices,
// so that small networks are solved region by region and merged (on 3, one
// merge and a region carried to the last run; on 7, two rounds of merges).
template <class Value, int threads = 3>
flow::search_tree_result trees_in_regions(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                          const Value* v, std::int32_t s, std::int32_t t, flow::cut_side side,
                                          std::vector<unsigned char>& labels) {
    return flow::search_tree_min_cut(n, jc, ir, v, s, t, side, labels, threads, nullptr, 4);
}
template <class Value, int threads>
flow::search_tree_result preflow(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, const Value* v,
                                 std::int32_t s, std::int32_t t, flow::cut_side side, std::vector<unsigned char>& labels) {
    return flow::push_relabel_min_cut(n, jc, ir, v, s, t, side, labels, threads);
}
const whole_engine engines[] = {
    {"search trees", trees<double, 1>, trees<unsigned char, 1>},
    {"push-relabel", preflow<double, 1>, preflow<unsigned char, 1>},
};
// The same engines with their conversion on 3 threads, where the conversion
// has a symmetric pattern's way (grids, symmetric patterns).
// The search trees solving in regions start their threads once a call: the
// random families take them on one network in eight, on 7 threads on one
// in 32.
const whole_engine region_engines[] = {
    {"search trees, 3 threads in regions of 4 vertices", trees_in_regions<double>, trees_in_regions<unsigned char>},
    {"search trees, 7 threads in regions of 4 vertices", trees_in_regions<double, 7>,
     trees_in_regions<unsigned char, 7>},
};
const whole_engine threaded_engines[] = {
    {"search trees, converted by 3 threads", trees<double, 3>, trees<unsigned char, 3>},
    {"push-relabel, converted by 3 threads", preflow<double, 3>, preflow<unsigned char, 3>},
};

flow::search_tree_result whole(const whole_engine& e, const sparse_matrix& m, int s, int t,
                               std::vector<unsigned char>& labels) {
    return e.run(m.n, m.jc.data(), m.ir.data(), m.pr.data(), s, t, flow_test::side, labels);
}

bool infinite_path(const sparse_matrix& m, int s, int t) {
    flow::network g;
    flow::network_from_sparse(g, m.n, m.jc.data(), m.ir.data(), m.pr.data());
    return flow::has_infinite_path(g, s, t);
}

// Each engine finishes with the procedure's val bits and labels, and so
// does the Dinic kernel; with a path of infinite arcs each says unbounded.
// `threaded`: the engines with their conversion on 3 threads too, and the
// search trees in regions on 3 threads; `regions`: the search trees in
// regions on 3 threads (1), and on 7 too (2). (Each thread started under
// emulation keeps some hundred kilobytes of the emulator's for good, and
// the tests run under qemu-aarch64 too: the 7 threads go only where asked
// for.)
void expect_procedure(const sparse_matrix& m, int s, int t, bool with_reference, const std::string& what,
                      bool threaded = false, int regions = 0) {
    std::vector<const whole_engine*> all;
    for (const whole_engine& e : engines) all.push_back(&e);
    if (threaded)
        for (const whole_engine& e : threaded_engines) all.push_back(&e);
    if (threaded || regions > 0) all.push_back(&region_engines[0]);
    if (regions > 1) all.push_back(&region_engines[1]);
    if (infinite_path(m, s, t)) {
        for (const whole_engine* e : all) {
            std::vector<unsigned char> labels;
            ASSERT_EQ(whole(*e, m, s, t, labels).outcome, flow::search_tree_outcome::unbounded) << e->name << ", " << what;
        }
        return;
    }
    flow::network g;
    ASSERT_TRUE(flow::network_from_sparse(g, m.n, m.jc.data(), m.ir.data(), m.pr.data()));
    std::vector<unsigned char> dinic(m.n);
    const double val = flow::min_cut(g, dinic.data(), s, t, flow_test::side);
    if (with_reference) {
        reference::graph ref = reference::from_sparse(m.n, m.jc.data(), m.ir.data(), m.pr.data());
        std::vector<unsigned char> expected;
        const double want = reference::min_cut(ref, expected, s, t, flow_test::labels_sink_side);
        ASSERT_EQ(bits(val), bits(want)) << what;
        ASSERT_EQ(dinic, expected) << what;
    }
    for (const whole_engine* e : all) {
        std::vector<unsigned char> labels;
        const flow::search_tree_result r = whole(*e, m, s, t, labels);
        ASSERT_EQ(r.outcome, flow::search_tree_outcome::finished) << e->name << ", " << what;
        ASSERT_EQ(bits(r.value), bits(val)) << e->name << ", " << what << ": " << r.value << " vs " << val;
        ASSERT_EQ(labels, dinic) << e->name << ", " << what;
    }
}

// Draws from [0, 1), so floor(1 + m * u) gives whole numbers 1 .. m, and a test u < p succeeds
// with probability p.
double uniform(std::mt19937_64& rng) { return std::uniform_real_distribution<double>(0, 1)(rng); }

struct random_family {
    const char* name;
    int max_n;
    // Chance that an ordered pair (i, j) gets an entry; i == j is included, so self-loops turn up
    // in every family.
    double density;
    double unusable;    // share of stored zeros, negatives and NaN
    double infinite;    // share of +Inf
    // The chance applies again after each copy: at 0.3 a chosen pair has 1 / 0.7, about 1.4,
    // entries on average.
    double parallel;    // chance of a repeated entry
    int components;     // arcs only within node groups (i mod components)
    double max_cap;     // whole capacities 1 .. max_cap
};

// Thousands of small networks, each family stressing one feature.
TEST(FLOW_SUITE(FlowWholeNumbers), SameValAndLabelsAsTheProcedure) {
    const std::vector<random_family> families = {
        {"small capacities", 30, 0.15, 0.0, 0.0, 0.0, 1, 10},
        {"stored zeros, negatives, NaN", 30, 0.2, 0.3, 0.0, 0.0, 1, 10},
        {"self-loops and parallel arcs", 25, 0.25, 0.05, 0.0, 0.3, 1, 5},
        {"infinite arcs", 25, 0.15, 0.05, 0.15, 0.1, 1, 10},
        {"sparse, t often unreachable", 40, 0.05, 0.1, 0.02, 0.0, 1, 10},
        {"several components", 40, 0.2, 0.05, 0.02, 0.1, 3, 20},
        {"unit capacities, dense", 20, 0.5, 0.0, 0.0, 0.2, 1, 1},
        {"capacities up to 2^34", 20, 0.2, 0.1, 0.05, 0.1, 1, 17179869184.0},
        // 32-bit capacities where more leaves s than they hold: push-relabel
        // keeps its excesses apart, 64-bit.
        {"capacities up to 2^29, more than 2^30 out of s", 20, 0.25, 0.05, 0.05, 0.1, 1, 536870912.0},
        {"capacities up to 2^45, sums near 2^52", 14, 0.3, 0.05, 0.05, 0.05, 1, 35184372088832.0},
        {"unit capacities, sparse, long ways", 60, 0.04, 0.0, 0.0, 0.0, 1, 1},
    };
    std::mt19937_64 rng(424242);
    for (const random_family& f : families) {
        for (int trial = 0; trial < 600; ++trial) {
            const int n = 2 + static_cast<int>(rng() % (f.max_n - 1));
            std::vector<entry> entries;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    if ((i - j) % f.components != 0 || uniform(rng) >= f.density) continue;
                    for (int copy = 0; copy == 0 || uniform(rng) < f.parallel; ++copy) {
                        const double u = uniform(rng);
                        double c;
                        if (u < f.unusable)
                            c = u < f.unusable / 3 ? 0.0 : u < f.unusable * 2 / 3 ? -std::floor(1 + 5 * uniform(rng)) : nan_;
                        else if (u < f.unusable + f.infinite)
                            c = inf;
                        else
                            c = std::floor(1 + f.max_cap * uniform(rng));
                        entries.push_back({std::uint64_t(i), std::uint64_t(j), c});
                    }
                }
            const int s = static_cast<int>(rng() % n);
            int t = static_cast<int>(rng() % (n - 1));
            if (t >= s) ++t;
            expect_procedure(to_sparse(n, entries), s, t, true, std::string(f.name) + " #" + std::to_string(trial),
                             false, trial % 32 == 0 ? 2 : trial % 8 == 0 ? 1 : 0);
            if (HasFatalFailure()) return;
        }
    }
}

// Grids with terminal arcs, as in segmentation: many orphans and adoptions.
TEST(FLOW_SUITE(FlowWholeNumbers), SegmentationGridsMatchTheKernel) {
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        const int side = 5 + static_cast<int>(rng() % 20), pixels = side * side, n = pixels + 2;
        const int max_cap = trial % 2 ? 3 : 100;
        auto cap = [&] { return std::floor(1 + max_cap * uniform(rng)); };
        std::vector<entry> entries;
        for (int p = 0; p < pixels; ++p) {
            const int r = p / side, c = p % side;
            const std::uint64_t v = p + 1;
            if (uniform(rng) < 0.6) entries.push_back({0, v, cap()});
            if (uniform(rng) < 0.6) entries.push_back({v, std::uint64_t(n - 1), cap()});
            if (r > 0) entries.push_back({v, v - side, cap()});
            if (c > 0) entries.push_back({v, v - 1, cap()});
            if (c + 1 < side) entries.push_back({v, v + 1, cap()});
            if (r + 1 < side) entries.push_back({v, v + side, cap()});
        }
        expect_procedure(to_sparse(n, entries), 0, n - 1, trial < 10, "grid #" + std::to_string(trial), true);
        if (HasFatalFailure()) return;
    }
}

// Long strips, numbered across: the regions are short runs of the strip,
// their boundaries a few vertices wide, and the last run starts from the
// trees the merges left (on a wide boundary, as every small grid above
// has one, it starts from trees grown afresh in the regions).
TEST(FLOW_SUITE(FlowWholeNumbers), LongStripsInRegionsMatchTheKernel) {
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 12; ++trial) {
        const int width = 2 + trial % 4, length = 300 + static_cast<int>(rng() % 200);
        const int pixels = width * length, n = pixels + 2;
        const int max_cap = trial % 3 ? 100 : 3;
        auto cap = [&] { return std::floor(1 + max_cap * uniform(rng)); };
        std::vector<entry> entries;
        for (int p = 0; p < pixels; ++p) {
            const int r = p % width, c = p / width;  // vertex p + 1 at row r of column c
            const std::uint64_t v = p + 1;
            if (uniform(rng) < 0.7) entries.push_back({0, v, cap()});
            if (uniform(rng) < 0.7) entries.push_back({v, std::uint64_t(n - 1), cap()});
            if (r > 0) entries.push_back({v, v - 1, cap()});
            if (r + 1 < width) entries.push_back({v, v + 1, cap()});
            if (c > 0) entries.push_back({v, v - width, cap()});
            if (c + 1 < length) entries.push_back({v, v + width, cap()});
            if (trial % 2 && c + 1 < length && r + 1 < width) entries.push_back({v, v + width + 1, cap()});
        }
        expect_procedure(to_sparse(n, entries), 0, n - 1, false, "strip #" + std::to_string(trial), false, 2);
        if (HasFatalFailure()) return;
    }
}

// Patterns symmetric between inner vertices, as segmentation graphs store
// them (the conversion that needs no transpose), with every kind of value,
// loops, terminal rows and columns stored both ways or one way, and a few
// that break the symmetry by one entry (the conversion falls back).
TEST(FLOW_SUITE(FlowWholeNumbers), SymmetricPatternsMatchTheKernel) {
    std::mt19937_64 rng(77);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 3 + static_cast<int>(rng() % 40);
        const int s = static_cast<int>(rng() % n);
        int t = static_cast<int>(rng() % (n - 1));
        if (t >= s) ++t;
        auto value = [&] {
            const double u = uniform(rng);
            return u < 0.05 ? 0.0 : u < 0.08 ? -3.0 : u < 0.1 ? nan_ : u < 0.12 ? inf : std::floor(1 + 50 * uniform(rng));
        };
        std::vector<entry> entries;
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) {
                if (uniform(rng) >= 0.2) continue;
                entries.push_back({std::uint64_t(i), std::uint64_t(j), value()});
                const bool terminal = i == s || j == s || i == t || j == t;
                if (i != j && (!terminal || uniform(rng) < 0.5))
                    entries.push_back({std::uint64_t(j), std::uint64_t(i), value()});
            }
        if (trial % 10 == 9 && !entries.empty()) entries.erase(entries.begin() + static_cast<long>(rng() % entries.size()));
        expect_procedure(to_sparse(n, entries), s, t, true, "symmetric #" + std::to_string(trial), true);
        if (HasFatalFailure()) return;
    }
}

// The rule for whole-number input (engine_choice.h): the search trees
// where the entries of row s and those of column t each number at least
// n / 16 (an entry s -> t counts in both; entries into s and out of t do
// not); otherwise Dinic's phases from 8 stored entries per node on, and
// push-relabel below.
TEST(FLOW_SUITE(FlowWholeNumbers), EngineRuleBoundaries) {
    // Nodes 1 .. out_of_s fed by s, 1 .. into_t feeding t, then `inner`
    // entries between the inner nodes.
    auto with = [](std::uint64_t n, std::uint64_t out_of_s, std::uint64_t into_t, std::uint64_t inner) {
        std::vector<entry> e;
        for (std::uint64_t k = 0; k < out_of_s; ++k) e.push_back({0, 1 + k, 1});
        for (std::uint64_t k = 0; k < into_t; ++k) e.push_back({1 + k, n - 1, 1});
        for (std::uint64_t k = 0; k < inner; ++k)
            e.push_back({1 + k % (n - 2), 1 + (k % (n - 2) + 1 + k / (n - 2)) % (n - 2), 1});
        return e;
    };
    using flow::engine;
    const struct {
        const char* name;
        std::uint64_t n;
        std::vector<entry> entries;
        engine chosen;
    } cases[] = {
        {"4 out of s, 4 into t (n = 64)", 64, with(64, 4, 4, 10), engine::search_trees},
        {"3 out of s, 4 into t", 64, with(64, 3, 4, 10), engine::push_relabel},
        {"4 out of s, 3 into t", 64, with(64, 4, 3, 10), engine::push_relabel},
        {"many into t only (AK)", 64, with(64, 1, 60, 10), engine::push_relabel},
        {"s -> t counts in both", 64, {{0, 63, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 63, 1}, {2, 63, 1}, {3, 63, 1}}, engine::search_trees},
        {"into s and out of t do not count", 64,
         {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {63, 1, 1}, {63, 2, 1}, {63, 3, 1}, {63, 4, 1}, {0, 1, 1}, {1, 63, 1}},
         engine::push_relabel},
        {"3 each of 63 (n / 16 rounds down)", 63, with(63, 3, 3, 0), engine::search_trees},
        {"2 each of 63", 63, with(63, 2, 2, 0), engine::push_relabel},
        {"fewer than 16 vertices", 15, {{1, 2, 1}}, engine::search_trees},
        {"8 entries per node (512 of 64 nodes)", 64, with(64, 2, 2, 508), engine::dinic},
        {"just under 8 per node", 64, with(64, 2, 2, 507), engine::push_relabel},
        {"8 per node, many terminal arcs", 64, with(64, 8, 8, 512), engine::search_trees},
    };
    for (const auto& c : cases) {
        const sparse_matrix m = to_sparse(c.n, c.entries);
        const int t = static_cast<int>(c.n) - 1;
        EXPECT_EQ(flow::choose_engine(m.n, m.jc.data(), m.ir.data(), 0, t), c.chosen) << c.name;
        EXPECT_EQ(flow::search_trees_pay(m.n, m.jc.data(), m.ir.data(), 0, t), c.chosen == engine::search_trees)
            << c.name;
    }

    // Many terminal arcs, and many neighbours besides: push-relabel from 16
    // entries per node, Dinic's method where the network is dense (n / 64
    // entries per node or more).
    auto complete = [](std::uint64_t n) {
        std::vector<entry> e;
        for (std::uint64_t i = 0; i < n; ++i)
            for (std::uint64_t j = 0; j < n; ++j)
                if (i != j) e.push_back({i, j, static_cast<double>(1 + (i * 7 + j * 13) % 100)});
        return e;
    };
    // A side x side grid whose cells join every cell within `reach` steps
    // each way, s feeding and t fed by every cell (nodes 0 and side^2 + 1).
    auto near_cells = [](std::uint64_t side, std::uint64_t reach) {
        std::vector<entry> e;
        const std::uint64_t t = side * side + 1;
        for (std::uint64_t y = 0; y < side; ++y)
            for (std::uint64_t x = 0; x < side; ++x) {
                const std::uint64_t v = 1 + y * side + x;
                e.push_back({0, v, 50});
                e.push_back({v, t, 50});
                for (std::uint64_t yy = y > reach ? y - reach : 0; yy <= y + reach && yy < side; ++yy)
                    for (std::uint64_t xx = x > reach ? x - reach : 0; xx <= x + reach && xx < side; ++xx)
                        if (yy != y || xx != x) e.push_back({v, 1 + yy * side + xx, 10});
            }
        return e;
    };
    const struct {
        const char* name;
        std::uint64_t n;
        std::vector<entry> entries;
        engine chosen;
    } rich[] = {
        {"complete graph, 1000 nodes", 1000, complete(1000), engine::dinic},
        {"complete graph, 64 nodes", 64, complete(64), engine::dinic},
        {"grid, cells within 2 steps (24 neighbours), 100 x 100", 100 * 100 + 2, near_cells(100, 2), engine::push_relabel},
        {"grid, 8-connected (8 neighbours), 100 x 100", 100 * 100 + 2, near_cells(100, 1), engine::search_trees},
        {"just under 16 per node (n = 2048)", 2048, with(2048, 128, 128, 16 * 2048 - 257), engine::search_trees},
        {"16 per node, not dense", 2048, with(2048, 128, 128, 16 * 2048 - 256), engine::push_relabel},
        {"just under n / 64 per node", 2048, with(2048, 128, 128, 32 * 2048 - 257), engine::push_relabel},
        {"n / 64 per node: dense", 2048, with(2048, 128, 128, 32 * 2048 - 256), engine::dinic},
    };
    for (const auto& c : rich) {
        const sparse_matrix m = to_sparse(c.n, c.entries);
        const int t = static_cast<int>(c.n) - 1;
        EXPECT_TRUE(flow::search_trees_pay(m.n, m.jc.data(), m.ir.data(), 0, t)) << c.name;
        EXPECT_EQ(flow::choose_engine(m.n, m.jc.data(), m.ir.data(), 0, t), c.chosen) << c.name;
    }
}

// Which inputs the engine takes: any fraction, or finite sums from 2^53 on,
// go to the Dinic kernel; unusable and infinite entries do not.
// `count` infinite arcs out of s (node 0), each into a vertex with an
// infinite arc to node 1, which has 2^52 into t (the last node): with the
// capacities cut at the cheapest trivial cut, 2^52 + 1, about count · 2^52
// leaves s and meets at node 1.
std::vector<entry> infinite_fan(std::uint64_t count) {
    std::vector<entry> e;
    for (std::uint64_t v = 2; v < count + 2; ++v) {
        e.push_back({0, v, inf});
        e.push_back({v, 1, inf});
    }
    e.push_back({1, count + 2, 4503599627370496.0});
    return e;
}

TEST(FLOW_SUITE(FlowWholeNumbers), TakesWholeNumbersOnly) {
    const double two53 = 9007199254740992.0;
    const struct {
        const char* name;
        std::uint64_t n;
        std::vector<entry> entries;
        flow::search_tree_outcome outcome;
        double val;
    } cases[] = {
        {"whole", 3, {{0, 1, 2}, {1, 2, 5}}, flow::search_tree_outcome::finished, 2},
        {"fraction on the path", 3, {{0, 1, 2.5}, {1, 2, 5}}, flow::search_tree_outcome::declined, 0},
        {"fraction on a self-loop", 3, {{0, 1, 2}, {1, 1, 0.5}, {1, 2, 5}}, flow::search_tree_outcome::declined, 0},
        {"fraction into s", 3, {{1, 0, 0.5}, {0, 1, 2}, {1, 2, 5}}, flow::search_tree_outcome::declined, 0},
        {"fractional negative, NaN, zero", 3, {{0, 1, -0.5}, {0, 1, nan_}, {1, 2, 0}, {1, 2, 4}, {0, 1, 3}},
         flow::search_tree_outcome::finished, 3},
        {"sum just below 2^53", 3, {{0, 1, two53 - 2}, {1, 2, 1}}, flow::search_tree_outcome::finished, 1},
        {"sum at 2^53", 3, {{0, 1, two53 - 1}, {1, 2, 1}}, flow::search_tree_outcome::declined, 0},
        {"huge flow", 3, {{0, 1, two53 / 2 - 1}, {1, 2, two53 / 2}}, flow::search_tree_outcome::finished, two53 / 2 - 1},
        {"infinite arcs in series with finite", 4, {{0, 1, inf}, {1, 2, 7}, {2, 3, inf}, {1, 3, 1}},
         flow::search_tree_outcome::finished, 8},
        {"infinite path", 3, {{0, 1, inf}, {1, 2, inf}, {0, 2, 1}}, flow::search_tree_outcome::unbounded, 0},
        {"infinite arc s -> t", 2, {{0, 1, inf}}, flow::search_tree_outcome::unbounded, 0},
        {"parallel infinite arcs", 3, {{0, 1, inf}, {0, 1, inf}, {1, 2, 3}, {1, 2, inf}, {1, 2, inf}},
         flow::search_tree_outcome::unbounded, 0},
        {"no arcs", 2, {}, flow::search_tree_outcome::finished, 0},
        // What leaves s is at most 2^61: 64-bit sums of flows hold.
        {"400 infinite arcs out of s, 2^52 into t", 403, infinite_fan(400), flow::search_tree_outcome::finished,
         two53 / 2},
        // More than 2^63 would meet at one vertex: declined (Dinic's method
        // takes it, in doubles).
        {"2100 infinite arcs out of s, 2^52 into t", 2103, infinite_fan(2100), flow::search_tree_outcome::declined,
         0},
    };
    for (const whole_engine& e : engines)
        for (const auto& c : cases) {
            const sparse_matrix m = to_sparse(c.n, c.entries);
            std::vector<unsigned char> labels;
            const flow::search_tree_result r = whole(e, m, 0, static_cast<int>(c.n) - 1, labels);
            EXPECT_EQ(r.outcome, c.outcome) << e.name << ", " << c.name;
            if (c.outcome == flow::search_tree_outcome::finished) {
                EXPECT_EQ(r.value, c.val) << e.name << ", " << c.name;
                flow::network g;
                flow::network_from_sparse(g, m.n, m.jc.data(), m.ir.data(), m.pr.data());
                std::vector<unsigned char> want(c.n);
                EXPECT_EQ(bits(flow::min_cut(g, want.data(), 0, static_cast<int>(c.n) - 1, flow_test::side)), bits(r.value)) << e.name << ", " << c.name;
                EXPECT_EQ(labels, want) << e.name << ", " << c.name;
            } else {
                EXPECT_TRUE(labels.empty()) << e.name << ", " << c.name;
            }
        }

    // Rows out of order within a column: not the host's layout, declined.
    const sparse_matrix m{3, {0, 0, 2, 3}, {1, 0, 1}, {1, 2, 4}};
    for (const whole_engine& e : engines) {
        std::vector<unsigned char> labels;
        EXPECT_EQ(whole(e, m, 0, 2, labels).outcome, flow::search_tree_outcome::declined) << e.name;
    }
}

TEST(FLOW_SUITE(FlowWholeNumbers), LogicalMatrixIsUnitCapacity) {
    // One unit goes 0 -> 3 directly and one 0 -> 1 -> 3. The zero on 0 -> 2 closes that way, and 0
    // -> 1 limits the rest, so the flow is 2; the self-loop and 1 -> 2 add nothing.
    const sparse_matrix m = to_sparse(4, {{0, 1, 1}, {0, 2, 0}, {1, 3, 1}, {2, 3, 1}, {1, 1, 1}, {0, 3, 1}, {1, 2, 1}});
    std::vector<unsigned char> logicals(m.pr.size());
    // Turns each value into 0 or 1 at the same index, so both calls can share jc and ir.
    for (std::size_t k = 0; k < m.pr.size(); ++k) logicals[k] = m.pr[k] != 0;
    for (const whole_engine& e : engines) {
        std::vector<unsigned char> a, b;
        const flow::search_tree_result x = e.run_logical(m.n, m.jc.data(), m.ir.data(), logicals.data(), 0, 3, flow_test::side, a);
        const flow::search_tree_result y = whole(e, m, 0, 3, b);
        EXPECT_EQ(x.outcome, flow::search_tree_outcome::finished) << e.name;
        EXPECT_EQ(x.value, 2.0) << e.name;
        EXPECT_EQ(y.value, 2.0) << e.name;
        EXPECT_EQ(a, b) << e.name;
    }
}

// A path of 10^6 vertices: the search tree from s grows 10^6 deep and the
// labelling walks it; neither may recurse (a Windows thread has 1 MiB of
// stack). The bottleneck arc 600000 -> 600001 is the cut.
TEST(FLOW_SUITE(FlowWholeNumbers), MillionVertexPathNeedsNoDeepStack) {
    const std::uint64_t n = 1000000;
    std::vector<entry> entries;
    // One arc of capacity 2 among arcs of 5 makes the minimum cut unique, so the labels can be
    // predicted for either side.
    for (std::uint64_t i = 0; i + 1 < n; ++i) entries.push_back({i, i + 1, i == 600000 ? 2.0 : 5.0});
    const sparse_matrix m = to_sparse(n, std::move(entries));
    for (const whole_engine& e : engines) {
        std::vector<unsigned char> labels;
        const flow::search_tree_result r = whole(e, m, 0, static_cast<int>(n - 1), labels);
        ASSERT_EQ(r.outcome, flow::search_tree_outcome::finished) << e.name;
        EXPECT_EQ(r.value, 2.0) << e.name;
        // Must stop the test on failure, as the lines below index into labels.
        ASSERT_EQ(labels.size(), n) << e.name;
        const auto marked = std::count(labels.begin(), labels.end(), 1);
        // The side of s is 0 .. 600000, which is 600001 vertices; the side of t is the other
        // 399999.
        EXPECT_EQ(marked, flow_test::labels_sink_side ? static_cast<long long>(n - 600001) : 600001) << e.name;
        // The count alone would accept the wrong vertices, so one end of the path and the last
        // vertex before the cut are checked too.
        EXPECT_EQ(labels[flow_test::labels_sink_side ? n - 1 : 0], 1) << e.name;
        EXPECT_EQ(labels[600000], flow_test::labels_sink_side ? 0 : 1) << e.name;
    }
}

// The classic families at small sizes, several seeds each, and each with
// its capacities scaled towards 2^53 (the sums stay below).
TEST(FLOW_SUITE(FlowWholeNumbers), FamiliesMatchTheKernel) {
    auto check = [](const families::network& f, const std::string& what) {
        for (const double scale : {1.0, 1048576.0}) {
            std::vector<families::arc> arcs = f.arcs;
            for (families::arc& a : arcs) a.cap *= scale;
            expect_procedure(flow_test::to_sparse(f.n, arcs), static_cast<int>(f.s), static_cast<int>(f.t), f.n < 400,
                             what + (scale > 1 ? " scaled" : ""));
        }
    };
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const std::string k = " #" + std::to_string(seed);
        check(families::genrmf(2 + seed % 4, 2 + seed % 7, seed, 1, seed % 2 ? 50 : 3), "genrmf" + k);
        check(families::level_graph(3 + seed % 9, 3 + seed % 5, seed, seed % 3 ? 100 : 2), "level graph" + k);
        check(families::random_sparse(20 + 7 * seed, 40 + 30 * seed, seed, seed % 2 ? 100 : 3), "random sparse" + k);
        check(families::lattice(3 + seed % 9, 2, seed % 2 ? 8 : 4, seed, true, seed % 3 ? 100 : 2), "grid" + k);
        check(families::lattice(2 + seed % 4, 3, 6, seed), "volume" + k);
        check(families::ak(1 + seed), "AK" + k);
        check(families::ak_published(1 + seed, 1e6), "AK, published layout" + k);  // scaled sums stay below 2^53
        if (HasFatalFailure()) return;
    }
}

}  // namespace
