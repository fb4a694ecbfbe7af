// Kernel tests: the fast network and search against the plain procedure,
// bit for bit, and proofs of optimality (a feasible flow whose cut has the
// flow's capacity). Built twice: with either side of the cut labelled.
#include "max_flow.h"
#include "min_cut.h"
#include "network.h"
#include "reference_flow.h"
#include "sparse_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Suite names tell which side of the cut the build labels.
namespace {

using flow_test::bits;
using flow_test::sparse_matrix;

const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double big = static_cast<double>(flow::INF);
// At 2^53 neighbouring doubles become 2 apart, so sums that stay below it can still hold whole
// numbers exactly. Several cases below sit just under or just over this bound.
const double two53 = 9007199254740992.0;

// The packed record's cap is not 8-byte aligned: read it by value, never
// bind a reference to it (as the test macros would).
double cap_of(const flow::edge& a) { return a.cap; }

// Vertices are 0-based. The field order matters, because the case tables fill arcs by position as
// {from, to, cap}.
struct arc {
    int from, to;
    double cap;
};

sparse_matrix to_sparse(std::uint64_t n, std::vector<arc> entries) {
    return flow_test::to_sparse(n, std::move(entries));
}

// A network from arcs in the given order, as add_edge calls.
flow::network make_network(int n, const std::vector<arc>& arcs) {
    // Room is counted for both ends of an arc: its own record in the list of its tail and the
    // reverse partner in the list of its head. Arcs 0->1 and 1->2 give room 1, 2, 1, and a
    // self-loop counts twice at its vertex.
    std::vector<std::int64_t> room(n, 0);
    for (const arc& a : arcs) ++room[a.from], ++room[a.to];
    flow::network g(room);
    // The order of these calls fixes each arc's place in its lists. Tests below find arcs again by
    // that place, so the arcs must not be sorted or merged here.
    for (const arc& a : arcs) flow::add_edge(g, a.from, a.to, a.cap);
    return g;
}

// Returns the indices in ascending order, which is how the expected sets in the tables are
// written. Any nonzero label counts as marked, so an entry still holding a prefilled 9 shows up as
// a wrong member.
std::vector<int> marked(const std::vector<unsigned char>& labels) {
    std::vector<int> v;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i]) v.push_back(static_cast<int>(i));
    return v;
}

// Runs both implementations on the same matrix and requires the same flow
// bits, the same labels and the same residual capacity on every arc; the
// network built by one thread and by three (each part of the columns
// writing its arcs where add_edge would), and labelled by three.
void expect_same_as_procedure(const sparse_matrix& m, int s, int t, const std::string& what_) {
    reference::graph r = reference::from_sparse(m.n, m.jc.data(), m.ir.data(), m.pr.data());
    std::vector<unsigned char> expected;
    // This run uses up capacities in r, so afterwards r holds the residual network that both
    // thread counts are compared with. It must therefore come before the loop and run once.
    const double want = reference::min_cut(r, expected, s, t, flow_test::labels_sink_side);
    for (const int threads : {1, 3}) {
        const std::string what = what_ + (threads > 1 ? ", built and labelled by 3 threads" : "");
        // The network is built anew for each thread count, since min_cut leaves its residual
        // capacities in it.
        flow::network g;
        ASSERT_TRUE(flow::network_from_sparse(g, m.n, m.jc.data(), m.ir.data(), m.pr.data(), threads));

        // Prefilled with 7, so a vertex that min_cut fails to label cannot pass for one labelled 0
        // or 1.
        std::vector<unsigned char> labels(m.n, 7);
        const double val = flow::min_cut(g, labels.data(), s, t, flow_test::side, nullptr, threads);
        // Comparing bits is stricter than comparing values: it tells 0.0 from -0.0, and lets a NaN
        // capacity below match itself, which == would refuse.
        ASSERT_EQ(bits(val), bits(want)) << what << ": " << val << " vs " << want;
        ASSERT_EQ(labels, expected) << what;
        for (std::uint64_t u = 0; u < m.n; ++u) {
            // The list lengths are checked first because the loop below indexes both lists up to
            // the reference's length.
            ASSERT_EQ(static_cast<std::size_t>(g.size[u]), r[u].size()) << what;
            for (std::size_t i = 0; i < r[u].size(); ++i) {
                const flow::edge& a = g.list(static_cast<int>(u))[i];
                ASSERT_EQ(a.to, r[u][i].to) << what;
                ASSERT_EQ(a.rev, r[u][i].rev) << what;
                ASSERT_EQ(bits(a.cap), bits(r[u][i].cap)) << what << " arc " << u << ":" << i;
                // usable_to runs parallel to the arc records, offset by first[u]. It must hold the
                // head of an arc with residual capacity above zero and -1 otherwise, also after
                // pushes have changed the capacities. A NaN capacity fails the comparison and so
                // counts as -1.
                ASSERT_EQ(g.usable_to[g.first[u] + i], a.cap > 0 ? a.to : -1) << what;
            }
        }
    }
}

// One family of random graphs: max_n is the largest vertex count, density the chance that an
// ordered pair gets an arc, and parallel gives such a pair a second arc one time in five.
struct random_case {
    const char* name;
    int max_n;
    double density;
    // Takes the test's generator by reference, so capacity draws are interleaved with those that
    // choose the arcs, in one sequence.
    std::function<double(std::mt19937_64&)> capacity;
    bool self_loops;
    bool parallel;
};

// The range is half open, so floor(uniform(rng, 1, 11)) gives whole numbers from 1 to 10. The
// distribution is made afresh on each call and carries nothing over to the next.
double uniform(std::mt19937_64& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

TEST(FLOW_SUITE(FlowMaxFlow), MatchesTheProcedureBitForBitOnRandomGraphs) {
    const std::vector<random_case> cases = {
        {"integer", 40, 0.15, [](auto& r) { return std::floor(uniform(r, 1, 11)); }, false, false},
        {"fractional", 40, 0.15, [](auto& r) { return uniform(r, 0, 1); }, false, false},
        {"fractional dense", 25, 0.5, [](auto& r) { return uniform(r, 0, 3); }, true, true},
        {"zero, negative, NaN",
         40, 0.2,
         [](auto& r) {
             const double u = uniform(r, 0, 1);
             // One threshold draw splits the capacities: a tenth are zero, a tenth are negated
             // draws, a twentieth are NaN, and the remaining three quarters are ordinary fractions
             // below 5.
             return u < 0.1 ? 0.0 : u < 0.2 ? -uniform(r, 0, 5) : u < 0.25 ? nan_ : uniform(r, 0, 5);
         },
         true, true},
        {"self-loops and parallel arcs", 30, 0.25, [](auto& r) { return std::floor(uniform(r, 1, 4)); },
         true, true},
        {"sparse, t often unreachable", 40, 0.04, [](auto& r) { return uniform(r, 0, 2); }, false, false},
        {"huge fractional", 20, 0.2,
         [](auto& r) { return uniform(r, 0, 1) < 0.3 ? uniform(r, 0, 1) : uniform(r, 1e9, 2e12); }, false,
         true},
        {"infinite among finite", 25, 0.2,
         [](auto& r) { return uniform(r, 0, 1) < 0.2 ? inf : uniform(r, 0, 10); }, true, false},
    };
    // One generator serves the whole table, so adding, removing or reordering cases, or changing
    // the number of draws, changes the graphs of the cases after it.
    std::mt19937_64 rng(20240601);
    for (const random_case& c : cases) {
        for (int trial = 0; trial < 150; ++trial) {
            // Gives 2 to max_n vertices; at least two are needed for s and t to differ.
            const int n = 2 + static_cast<int>(rng() % (c.max_n - 1));
            std::vector<arc> entries;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    if (i == j && !c.self_loops) continue;
                    if (uniform(rng, 0, 1) >= c.density) continue;
                    entries.push_back({i, j, c.capacity(rng)});
                    if (c.parallel && uniform(rng, 0, 1) < 0.2) entries.push_back({i, j, c.capacity(rng)});
                }
            const int s = static_cast<int>(rng() % n);
            int t = static_cast<int>(rng() % (n - 1));
            // Drawing t from n - 1 values and stepping past s makes each other vertex equally
            // likely without redrawing. With n = 5 and s = 2, the draws 0, 1, 2, 3 become 0, 1, 3,
            // 4.
            if (t >= s) ++t;
            const sparse_matrix m = to_sparse(n, entries);
            flow::network probe;
            flow::network_from_sparse(probe, m.n, m.jc.data(), m.ir.data(), m.pr.data());
            if (flow::has_infinite_path(probe, s, t)) continue;  // the procedure would not end
            expect_same_as_procedure(m, s, t, std::string(c.name) + " #" + std::to_string(trial));
            // A failed ASSERT in the helper returns from the helper alone, so the test has to stop
            // itself here or it would run on through the remaining trials.
            if (HasFatalFailure()) return;
        }
    }
}

// A feasible flow (capacity bounds, conservation) whose cut carries exactly
// the flow value is a maximum flow, and the labels mark a minimum cut.
TEST(FLOW_SUITE(FlowMaxFlow), IntegerFlowIsFeasibleAndEqualsItsCut) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 2 + static_cast<int>(rng() % 60);
        std::vector<arc> arcs;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != j && uniform(rng, 0, 1) < 0.12) arcs.push_back({i, j, std::floor(uniform(rng, 1, 50))});
        const int s = 0, t = n - 1;
        flow::network g = make_network(n, arcs);
        std::vector<unsigned char> from(n), to(n);
        const double val = flow::max_flow(g, s, t);
        // Both labellings read the residual network, so they must follow max_flow. One marks what
        // s still reaches, the other what still reaches t.
        flow::check_reachability_from(g, from.data(), s);
        flow::check_reachability_to(g, to.data(), t);

        // make_network puts arc k of `arcs` at a known place: recount.
        std::vector<int> pos(n, 0);
        // Flow out minus flow in for each vertex. The capacities are whole numbers from 1 to 49,
        // so these sums are exact and can be compared with ==.
        std::vector<double> net(n, 0.0);
        double cut_from = 0, cut_to = 0;
        for (const arc& a : arcs) {
            const flow::edge& e = g.list(a.from)[pos[a.from]++];
            // The reverse partner took the next place in the head's list when the arc was added,
            // so that place is skipped. Without this step the later arcs out of that vertex would
            // be read from the wrong places.
            ++pos[a.to];
            const double carried = a.cap - e.cap;
            ASSERT_GE(carried, 0);
            ASSERT_LE(carried, a.cap);
            // A reverse partner starts at capacity 0, so its residual capacity is exactly what its
            // arc carries. There is no second arc's capacity mixed in, even where the opposite arc
            // i, j also exists, as that one has its own partner.
            ASSERT_EQ(carried, cap_of(g.partner(e)));
            net[a.from] += carried;
            net[a.to] -= carried;
            // Two cuts are measured at their original capacities: arcs leaving the set reached
            // from s, and arcs entering the set that reaches t. They may be different cuts, but
            // both must equal the flow value.
            if (from[a.from] && !from[a.to]) cut_from += a.cap;
            if (!to[a.from] && to[a.to]) cut_to += a.cap;
        }
        for (int u = 0; u < n; ++u) {
            if (u == s || u == t) continue;
            ASSERT_EQ(net[u], 0) << "vertex " << u;
        }
        ASSERT_EQ(net[s], val);
        ASSERT_EQ(cut_from, val);
        ASSERT_EQ(cut_to, val);
        ASSERT_TRUE(from[s] && !from[t] && to[t] && !to[s]);
        // A vertex in both sets would lie on a path from s to t with capacity left, so the flow
        // would not be maximum. A vertex in neither set is allowed.
        for (int u = 0; u < n; ++u) ASSERT_FALSE(from[u] && to[u]);
    }
}

// The sets from_s and to_t are listed separately because they need not be complements: they leave
// vertices out where there are several minimum cuts.
struct labelled_case {
    const char* name;
    int n, s, t;
    std::vector<arc> arcs;
    double val;
    std::vector<int> from_s, to_t;
};

TEST(FLOW_SUITE(FlowMinCut), SmallNetworks) {
    // In the unique cut, 0->1 is filled by 1 while 1->2 keeps 1 of its 2, so vertex 1 still
    // reaches t and to_t is {1, 2}. With two minimum cuts both arcs are full, and vertex 1 belongs
    // to neither set.
    const std::vector<labelled_case> cases = {
        {"unique cut", 3, 0, 2, {{0, 1, 1}, {1, 2, 2}}, 1, {0}, {1, 2}},
        {"two minimum cuts", 3, 0, 2, {{0, 1, 1}, {1, 2, 1}}, 1, {0}, {2}},
        {"t unreachable", 4, 0, 3, {{0, 1, 1}, {2, 3, 1}}, 0, {0, 1}, {2, 3}},
        {"isolated vertex", 4, 0, 2, {{0, 1, 2}, {1, 2, 1}}, 1, {0, 1}, {2}},
        {"self-loops", 2, 0, 1, {{0, 0, 5}, {0, 1, 2}, {1, 1, 4}}, 2, {0}, {1}},
        {"parallel arcs", 2, 0, 1, {{0, 1, 1}, {0, 1, 2}}, 3, {0}, {1}},
        {"unusable arcs", 2, 0, 1, {{0, 1, 0}, {0, 1, -1}, {0, 1, nan_}, {0, 1, 1}}, 1, {0}, {1}},
        {"arc against the flow", 2, 0, 1, {{1, 0, 5}}, 0, {0}, {1}},
        {"infinite arc in series", 3, 0, 2, {{0, 1, inf}, {1, 2, 5}}, 5, {0, 1}, {2}},
        {"between 2 INF and 3 INF", 2, 0, 1, {{0, 1, 2.5 * big}}, 2.5 * big, {0}, {1}},
    };
    for (const labelled_case& c : cases) {
        flow::network g = make_network(c.n, c.arcs);
        std::vector<unsigned char> from(c.n, 9), to(c.n, 9);
        EXPECT_EQ(flow::max_flow(g, c.s, c.t), c.val) << c.name;
        flow::check_reachability_from(g, from.data(), c.s);
        flow::check_reachability_to(g, to.data(), c.t);
        EXPECT_EQ(marked(from), c.from_s) << c.name;
        EXPECT_EQ(marked(to), c.to_t) << c.name;

        // The first network's capacities are already used up by max_flow, so the combined call
        // needs a fresh one.
        flow::network again = make_network(c.n, c.arcs);
        std::vector<unsigned char> side(c.n, 9);
        EXPECT_EQ(flow::min_cut(again, side.data(), c.s, c.t, flow_test::side), c.val) << c.name;
        EXPECT_EQ(marked(side), flow_test::labels_sink_side ? c.to_t : c.from_s) << c.name;
    }
}

TEST(FLOW_SUITE(FlowMaxFlow), ArcsThatCannotCarryKeepTheirCapacities) {
    flow::network g = make_network(3, {{0, 1, 0}, {0, 1, -2}, {0, 1, nan_}, {0, 1, inf}, {1, 2, 3}});
    EXPECT_EQ(flow::max_flow(g, 0, 2), 3.0);
    // Each of the first four arcs leaves vertex 0 and none enters it, so places 0 to 3 of its list
    // are those arcs in the order given.
    const flow::edge* a = g.list(0);
    EXPECT_EQ(cap_of(a[0]), 0);
    EXPECT_EQ(cap_of(a[1]), -2);
    EXPECT_TRUE(std::isnan(cap_of(a[2])));
    EXPECT_EQ(cap_of(a[3]), inf);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cap_of(g.partner(a[i])), 0);
    // Infinity minus 3 is still infinity, so the flow on the infinite arc can be seen in its
    // partner's capacity alone.
    EXPECT_EQ(cap_of(g.partner(a[3])), 3);
}

TEST(FLOW_SUITE(FlowMaxFlow), RepeatedAdditionRoundsLikeOneSumAtATime) {
    std::mt19937_64 rng(11);
    const std::vector<double> starts = {0.0, 0.1, 1.0 / 3, 1.5, 5e-324, 1e-300, 12345.678, big - 0.5,
                                        3.0 * big, 7.3e12, 1e15 + 0.25, 4.4e15};
    for (double x0 : starts)
        for (std::uint64_t k : {1ull, 2ull, 3ull, 17ull, 1000ull, 200000ull}) {
            // Keeps the sums under 9.0e15, just below 2^53 (about 9.007e15). Larger combinations
            // of start and count are skipped.
            if (x0 + static_cast<double>(k) * big >= 9.0e15) continue;
            double x = x0;
            // The plain loop is the expected result. It rounds after each addition, so computing
            // x0 + k * big in one step could end on different bits.
            for (std::uint64_t i = 0; i < k; ++i) x += big;
            EXPECT_EQ(bits(flow::add_repeatedly(x0, big, k)), bits(x)) << x0 << " + " << k << " INF";
        }
    for (int trial = 0; trial < 300; ++trial) {
        // Exponents run from -30 to 49, so the starts range from tiny fractions to just below
        // 2^50, where few fraction bits are left.
        const double x0 = std::ldexp(uniform(rng, 1, 2), static_cast<int>(rng() % 80) - 30);
        const std::uint64_t k = 1 + rng() % 5000;
        double x = x0;
        for (std::uint64_t i = 0; i < k; ++i) x += big;
        ASSERT_EQ(bits(flow::add_repeatedly(x0, big, k)), bits(x)) << x0 << " + " << k << " INF";
    }
}

// Capacities of INF and more: each search pushes at most INF, so the
// procedure fills such a path by many searches; the kernel in bulk.
TEST(FLOW_SUITE(FlowMaxFlow), HugeCapacitiesGiveTheProcedureBits) {
    const std::vector<std::pair<const char*, std::vector<arc>>> cases = {
        {"single arc, three searches", {{0, 1, 2.5 * big}}},
        {"fractional flow first", {{0, 1, 0.1}, {1, 3, 0.1}, {0, 2, 7.25e13}, {2, 3, 3.1e13 + 0.375}}},
        {"bottleneck 1e15", {{0, 1, 1e15 + 0.5}, {1, 2, 3e15}, {0, 2, 1.0 / 3}}},
        {"through a reverse arc",
         {{0, 1, 5e12}, {1, 3, 4e12 + 0.3}, {0, 2, 6e12}, {2, 1, 9e12}, {1, 2, 0.7}, {2, 3, 8e12 + 0.1}}},
        {"infinite arcs on the way", {{0, 1, inf}, {1, 2, 9.5e12}, {2, 3, inf}, {0, 3, 0.3}}},
        // Runs of INF-pushes that end just below 2^53: the fraction is
        // rounded off at the push that passes 2^52, and only that push.
        {"half, then up to 2^53 - 2", {{0, 1, 0.5}, {0, 1, two53 - 2}}},
        {"one and a half, then up to 2^53 - INF", {{0, 1, 1.5}, {0, 1, two53 - big}}},
    };
    for (const auto& c : cases) {
        int n = 0;
        // The vertex count is the highest index used plus one, and the sink is the last vertex. A
        // table entry must therefore give its sink the highest number.
        for (const arc& a : c.second) n = std::max({n, a.from + 1, a.to + 1});
        expect_same_as_procedure(to_sparse(n, c.second), 0, n - 1, c.first);
    }
}

// From 2^53 on the procedure's steps round (1e30 - INF is 1e30: it never
// ends); the kernel fills the path by its bottleneck in one push.
TEST(FLOW_SUITE(FlowMaxFlow), CapacitiesBeyondTwoToThe53) {
    const struct {
        const char* name;
        int n;
        std::vector<arc> arcs;
        // Written as a double expression so that it rounds as the flow's sum should: 0.5 + 1e300
        // is 1e300, and 1.5e308 taken twice exceeds the largest double and gives infinity,
        // although both arcs out of s are finite.
        double val;
    } cases[] = {
        {"series", 3, {{0, 1, 1e30}, {1, 2, 3e30}}, 1e30},
        {"parallel paths", 4, {{0, 1, 1e30}, {1, 3, 1e30}, {0, 2, 2e30}, {2, 3, 5e30}}, 1e30 + 2e30},
        {"just above 2^53", 2, {{0, 1, 9007199254740994.0}}, 9007199254740994.0},
        {"2 INF, then a run that would pass 2^53", 2, {{0, 1, 2 * big}, {0, 1, two53 - 2}}, 2 * big + (two53 - 2)},
        {"small flow, then huge", 3, {{0, 2, 0.5}, {0, 1, 1e300}, {1, 2, 1e301}}, 0.5 + 1e300},
        {"flow overflows", 3, {{0, 1, 1.5e308}, {0, 2, 1.5e308}, {1, 2, inf}, {2, 1, inf}}, inf},
    };
    for (const auto& c : cases) {
        flow::network g = make_network(c.n, c.arcs);
        std::vector<unsigned char> from(c.n);
        EXPECT_EQ(flow::max_flow(g, 0, c.n - 1), c.val) << c.name;
        flow::check_reachability_from(g, from.data(), 0);
        // The labels must still separate s from t, even where the flow value itself has overflowed
        // to infinity.
        EXPECT_TRUE(from[0] && !from[c.n - 1]) << c.name;
    }
}

TEST(FLOW_SUITE(FlowMaxFlow), InfinitePathIsUnbounded) {
    // Only 0->1->3->2 is infinite throughout. The way over 1->2 is limited to 4 and the direct arc
    // to 1, so a search that missed the infinite path would give a finite value.
    const std::vector<arc> arcs = {{0, 1, inf}, {1, 2, 4}, {1, 3, inf}, {3, 2, inf}, {0, 2, 1}};
    flow::network g = make_network(4, arcs);
    EXPECT_TRUE(flow::has_infinite_path(g, 0, 2));
    EXPECT_FALSE(flow::has_infinite_path(g, 2, 0));
    // A capacity of 1e308 is huge but finite, so one such arc is enough to bound the path.
    EXPECT_FALSE(flow::has_infinite_path(make_network(3, {{0, 1, inf}, {1, 2, 1e308}}), 0, 2));
    EXPECT_EQ(flow::max_flow(g, 0, 2), inf);
}

TEST(FLOW_SUITE(FlowMaxFlow), MillionVertexPathNeedsNoDeepStack) {
    const int n = 1000000;
    std::vector<arc> arcs;
    // The arc 600000->600001 is the single bottleneck: the others keep 3 of their 5, so the
    // minimum cut is unique. A search that recursed once per vertex would go a million calls deep
    // here.
    for (int i = 0; i + 1 < n; ++i) arcs.push_back({i, i + 1, i == 600000 ? 2.0 : 5.0});
    flow::network g = make_network(n, arcs);
    std::vector<unsigned char> from(n), to(n);
    EXPECT_EQ(flow::max_flow(g, 0, n - 1), 2.0);
    flow::check_reachability_from(g, from.data(), 0);
    flow::check_reachability_to(g, to.data(), n - 1);
    // Vertices 0 to 600000 lie on the s side, which makes 600001 of them, and the remaining n -
    // 600001 reach t. With a unique cut the two sets are complements.
    EXPECT_EQ(std::count(from.begin(), from.begin() + 600001, 1), 600001);
    EXPECT_EQ(std::count(from.begin() + 600001, from.end(), 1), 0);
    EXPECT_EQ(std::count(to.begin() + 600001, to.end(), 1), n - 600001);
    EXPECT_EQ(std::count(to.begin(), to.begin() + 600001, 1), 0);
}

TEST(FLOW_SUITE(FlowNetwork), FromSparseLogicalIsUnitCapacity) {
    const sparse_matrix m = to_sparse(4, {{0, 1, 1}, {0, 2, 0}, {1, 3, 1}, {2, 3, 1}, {1, 1, 1}, {0, 3, 1}});
    std::vector<unsigned char> logicals(m.pr.size());
    // An entry stored with value 0 becomes logical 0, so that the two networks must agree on an
    // arc without capacity as well as on unit arcs.
    for (std::size_t k = 0; k < m.pr.size(); ++k) logicals[k] = m.pr[k] != 0;
    flow::network a, b;
    ASSERT_TRUE(flow::network_from_sparse(a, m.n, m.jc.data(), m.ir.data(), m.pr.data()));
    ASSERT_TRUE(flow::network_from_sparse(b, m.n, m.jc.data(), m.ir.data(), logicals.data()));
    ASSERT_EQ(a.arcs.size(), b.arcs.size());
    for (std::size_t i = 0; i < a.arcs.size(); ++i) {
        EXPECT_EQ(a.arcs[i].to, b.arcs[i].to);
        EXPECT_EQ(cap_of(a.arcs[i]), cap_of(b.arcs[i]));
        EXPECT_EQ(a.arcs[i].rev, b.arcs[i].rev);
    }
    // One unit goes along 0->3 and one along 0->1->3. The way through vertex 2 adds nothing
    // because 0->2 has capacity 0.
    EXPECT_EQ(flow::max_flow(b, 0, 3), 2.0);
}

}  // namespace
