// The work of the push-relabel engine, counted (push_relabel_counts), on
// fixed small networks of the families it is chosen for: the comparisons
// of val and labels elsewhere pass whatever the work, so a heuristic that
// stops working (global relabelling that never comes back, a gap step that
// leaves vertices behind, relabellings that send excess the long way) fails
// here. The bounds are the counts measured on these networks with some room
// (about a fifth more work; global relabellings at least half as many, and
// at least two where the measurement had two or more), so that a change of
// the engine that does more work, or relabels globally less often, must
// come with new measurements.
#include "network_families.h"
#include "push_relabel.h"
#include "sparse_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string said(const flow::push_relabel_counts& c) {
    return "pushes " + std::to_string(c.pushes) + ", relabels " + std::to_string(c.relabels) + ", lifted " +
           std::to_string(c.lifted) + ", global relabellings " + std::to_string(c.global_relabels) + ", gaps " +
           std::to_string(c.gaps) + " lifting " + std::to_string(c.gap_vertices) + ", discharges " +
           std::to_string(c.discharges);
}

flow::push_relabel_counts run(const families::network& f, double& val) {
    const flow_test::sparse_matrix m = flow_test::to_sparse(f.n, f.arcs);
    std::vector<unsigned char> labels;
    flow::push_relabel_counts counts;
    const flow::search_tree_result r =
        flow::push_relabel_min_cut(m.n, m.jc.data(), m.ir.data(), m.pr.data(), static_cast<std::int32_t>(f.s),
                                   static_cast<std::int32_t>(f.t), flow_test::side, labels, counts);
    EXPECT_EQ(r.outcome, flow::search_tree_outcome::finished);
    val = r.value;
    return counts;
}

// A path s -> v_1 -> ... -> v_m -> t whose last arc is narrow: v_m, the only
// vertex at label 1, keeps excess it cannot pass, so the first relabelling
// finds a gap at label 1, above which lie all the other vertices of the
// path, up to v_1 at the top label m.
families::network narrow_end_path(std::uint64_t m) {
    families::network g;
    g.n = m + 2;
    g.s = 0;
    g.t = m + 1;
    g.arcs.push_back({0, 1, 5});
    for (std::uint64_t v = 1; v < m; ++v) g.arcs.push_back({v, v + 1, 5});
    g.arcs.push_back({m, m + 1, 1});
    return g;
}

TEST(FLOW_SUITE(FlowPushRelabelWork), GapLiftsEveryVertexAboveIt) {
    for (const std::uint64_t m : {2u, 3u, 10u, 1000u}) {
        double val = 0;
        const flow::push_relabel_counts c = run(narrow_end_path(m), val);
        EXPECT_EQ(val, 1.0);
        EXPECT_EQ(c.gaps, 1u) << "m = " << m << ": " << said(c);
        EXPECT_EQ(c.gap_vertices, m - 1) << "m = " << m << ": the gap must lift v_1 .. v_(m-1), the top label's too; " << said(c);
        EXPECT_EQ(c.relabels, 0u) << "m = " << m << ": " << said(c);
        EXPECT_EQ(c.global_relabels, 1u) << "m = " << m << ": " << said(c);
    }
}

struct work_case {
    const char* name;
    families::network network;
    std::uint64_t pushes, relabels, global_relabels;  // as measured
};

TEST(FLOW_SUITE(FlowPushRelabelWork), FamiliesWithinTheirMeasuredWork) {
    const work_case cases[] = {
        // name                      network                                 pushes relabels global
        {"GENRMF 4x4x8",             families::genrmf(4, 8, 1),              590,   274,     3},
        {"GENRMF 6x6x6",             families::genrmf(6, 6, 1),              1404,  729,     4},
        {"GENRMF long 4x4x64",       families::genrmf(4, 64, 1),             2795,  1033,    2},
        {"GENRMF long 5x5x48",       families::genrmf(5, 48, 1),             4006,  1746,    2},
        {"GENRMF wide 10x10x3",      families::genrmf(10, 3, 1),             2540,  1204,    5},
        {"level graph long 256x16",  families::level_graph(256, 16, 1),      16971, 2901,    1},
        {"level graph long 512x8",   families::level_graph(512, 8, 2),       11113, 1162,    1},
        {"level graph wide 16x256",  families::level_graph(16, 256, 1),      62740, 20864,   6},
        {"level graph wide 8x512",   families::level_graph(8, 512, 1),       20967, 4245,    2},
        // AK: 2k relabellings, whatever the numbering; sending returning
        // excess by the first of tied neighbours made it about k^2 / 2 in
        // the published layout.
        {"AK k = 256",               families::ak(256),                      1796,  512,     1},
        {"AK k = 256, published",    families::ak_published(256),            1796,  512,     1},
        {"AK k = 1024, published",   families::ak_published(1024),           7172,  2048,    1},
    };
    for (const work_case& w : cases) {
        double val = 0;
        const flow::push_relabel_counts c = run(w.network, val);
        const std::string at = std::string(w.name) + ": ";
        EXPECT_LE(c.pushes, w.pushes + w.pushes / 5) << at << said(c);
        EXPECT_LE(c.relabels, w.relabels + w.relabels / 5) << at << said(c);
        const std::uint64_t fewest = w.global_relabels >= 2 ? std::max<std::uint64_t>(2, w.global_relabels / 2) : 1;
        EXPECT_GE(c.global_relabels, fewest) << at << "global relabelling must recur as the work grows; " << said(c);
        EXPECT_LE(c.global_relabels, 2 * w.global_relabels + 1) << at << said(c);
    }
}

// The counts start from zero on every call and stay zero where the engine
// declines the input (fractions go to Dinic's method).
TEST(FLOW_SUITE(FlowPushRelabelWork), CountsAreThoseOfOneCall) {
    double val = 0;
    const flow::push_relabel_counts once = run(families::genrmf(4, 8, 1), val);
    const families::network g = families::genrmf(4, 8, 1);
    const flow_test::sparse_matrix m = flow_test::to_sparse(g.n, g.arcs);
    std::vector<unsigned char> labels;
    flow::push_relabel_counts c;
    for (int k = 0; k < 2; ++k)
        flow::push_relabel_min_cut(m.n, m.jc.data(), m.ir.data(), m.pr.data(), 0, static_cast<std::int32_t>(g.t),
                                   flow_test::side, labels, c);
    EXPECT_EQ(c.pushes, once.pushes);
    EXPECT_EQ(c.relabels, once.relabels);
    EXPECT_EQ(c.global_relabels, once.global_relabels);
    EXPECT_EQ(c.discharges, once.discharges);

    std::vector<double> fractional = m.pr;
    fractional[0] += 0.5;
    const flow::search_tree_result r = flow::push_relabel_min_cut(
        m.n, m.jc.data(), m.ir.data(), fractional.data(), 0, static_cast<std::int32_t>(g.t), flow_test::side, labels, c);
    EXPECT_EQ(r.outcome, flow::search_tree_outcome::declined);
    EXPECT_EQ(c.pushes + c.relabels + c.global_relabels + c.gaps + c.discharges, 0u) << said(c);
}

}  // namespace
