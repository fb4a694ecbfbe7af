// How much work the engines do on fixed networks of the families, counted
// by their traces (flow/trace.h): a heuristic that stops working leaves
// val and Z alone but multiplies the work, and fails here. The bounds are
// the counts measured when they were set, plus a tenth; the counts are the
// methods' own steps, the same on every machine and run. Built twice: with
// either side of the cut labelled (the labelling does not count).
#include "min_cut.h"
#include "network.h"
#include "network_families.h"
#include "search_trees.h"
#include "sparse_fixture.h"
#include "trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using flow_test::sparse_matrix;

sparse_matrix matrix_of(const families::network& f) { return flow_test::to_sparse(f.n, f.arcs); }

// Dinic's method: its labellings end where the level below t's holds a
// vertex with a usable arc into t, and after the first they look again only
// at the vertices whose distance the phase's pushes may have changed,
// or label afresh where half the labels of the lowest levels are gone
// (label_arcs: on these small networks most labels change in every phase,
// and reading them again costs more than the one labelling afresh per phase
// of before, 1.2 to 1.9 times its count; on the 1000 x 1000 fractional grid
// 0.39 times, 422 million arcs against 1091 million); each phase gathers
// the arcs to the next level whose heads lead on to t (gather_arcs), and
// the searches take only those (search_arcs). The same counts with the
// labellings on one thread or three, and whatever the conversion's threads.
TEST(FLOW_SUITE(FlowWork), DinicPhasesAndArcsLookedAt) {
    const struct {
        const char* name;
        families::network f;
        std::int64_t phases, label_arcs, gather_arcs, search_arcs, paths;
    } cases[] = {
        {"fractional grid 30 x 30", families::lattice(30, 2, 4, 5, false), 29, 230413, 114711, 12079, 2168},
        {"segmentation 40 x 40", families::segmentation(40, 1), 4, 12540, 9667, 934, 258},
        {"random sparse 2000, 20000", families::random_sparse(2000, 20000, 3), 3, 110876, 7311, 320, 28},
        {"GENRMF 6 x 6 x 6", families::genrmf(6, 6, 1), 25, 69947, 36717, 3312, 157},
        {"level graph 20 x 8", families::level_graph(20, 8, 2), 3, 4539, 3810, 2541, 183},
    };
    for (const auto& c : cases) {
        const sparse_matrix m = matrix_of(c.f);
        flow::trace first;
        for (const int threads : {1, 3}) {  // the conversion's threads, then the labellings' too
            for (const int labelling : {1, threads}) {
                flow::network g;
                ASSERT_TRUE(flow::network_from_sparse(g, m.n, m.jc.data(), m.ir.data(), m.pr.data(), threads));
                std::vector<unsigned char> labels(m.n);
                flow::trace tr;
                flow::min_cut(g, labels.data(), static_cast<int>(c.f.s), static_cast<int>(c.f.t), flow_test::side,
                              &tr, labelling);
                const std::string what = std::string(c.name) + ", " + std::to_string(threads) +
                                         " threads converting, " + std::to_string(labelling) + " labelling";
                EXPECT_EQ(tr.phases, c.phases) << what;  // fixed by the procedure
                EXPECT_EQ(tr.paths, c.paths) << what;    // so are the paths it pushes along
                EXPECT_LE(tr.label_arcs, c.label_arcs + c.label_arcs / 10) << what;
                EXPECT_LE(tr.gather_arcs, c.gather_arcs + c.gather_arcs / 10) << what;
                EXPECT_LE(tr.search_arcs, c.search_arcs + c.search_arcs / 10) << what;
                if (threads == 1 && labelling == 1) {
                    first = tr;
                } else {  // the same steps, however many threads
                    EXPECT_EQ(tr.label_arcs, first.label_arcs) << what;
                    EXPECT_EQ(tr.gather_arcs, first.gather_arcs) << what;
                    EXPECT_EQ(tr.search_arcs, first.search_arcs) << what;
                }
            }
        }
    }
}

// The search trees' growths, augmentations and orphans on a fixed network,
// against the counts measured when the bounds were set.
struct tree_work {
    const char* name;
    families::network f;
    std::int64_t growths, paths, orphans;
};

flow::trace search_tree_work(const tree_work& c, int threads, std::int64_t least_region) {
    const sparse_matrix m = matrix_of(c.f);
    std::vector<unsigned char> labels;
    flow::trace tr;
    flow::search_tree_min_cut(m.n, m.jc.data(), m.ir.data(), m.pr.data(), static_cast<int>(c.f.s),
                              static_cast<int>(c.f.t), flow_test::side, labels, threads, &tr, least_region);
    EXPECT_LE(tr.growths, c.growths + c.growths / 10) << c.name;
    EXPECT_LE(tr.paths, c.paths + c.paths / 10) << c.name;
    EXPECT_LE(tr.orphans, c.orphans + c.orphans / 10) << c.name;
    return tr;
}

// The search trees on one thread, on fixed segmentation lattices.
TEST(FLOW_SUITE(FlowWork), SearchTreesGrowthsAndOrphans) {
    const tree_work cases[] = {
        {"grid 60 x 60", families::lattice(60, 2, 4, 2), 15113, 5686, 13789},
        {"grid 40 x 40, 8-connected", families::lattice(40, 2, 8, 2), 6533, 3459, 6512},
        {"volume 12^3", families::lattice(12, 3, 6, 3), 6377, 3537, 6954},
    };
    for (const tree_work& c : cases) EXPECT_GT(search_tree_work(c, 1, flow::least_region_vertices).paths, 0) << c.name;
}

// The same in regions on 8 threads (regions of at least 1024 vertices): the
// regions' runs, the merges and the last run together, the same counts
// however the threads are timed. The volume's last run meets a plane and
// starts from trees grown afresh in the regions; the grids' last runs,
// across a line of fewer than 1/128 of the vertices, from the merges'
// trees.
TEST(FLOW_SUITE(FlowWork), SearchTreesInRegionsGrowthsAndOrphans) {
    const tree_work cases[] = {
        {"grid 300 x 300", families::lattice(300, 2, 4, 2), 431702, 146334, 392656},
        {"grid 280 x 280, 8-connected", families::lattice(280, 2, 8, 2), 519883, 193150, 569232},
        {"volume 24^3", families::lattice(24, 3, 6, 3), 96851, 27961, 79043},
    };
    for (const tree_work& c : cases) {
        const flow::trace tr = search_tree_work(c, 8, 1024);
        EXPECT_EQ(tr.regions, 8) << c.name;
        EXPECT_GT(tr.region_paths, 0) << c.name;
    }
}

}  // namespace
