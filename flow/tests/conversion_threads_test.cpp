// The conversions of the matrix on several threads give what one thread
// gives: Dinic's network arc for arc, the compact network's val and labels;
// so does the search trees' solve in regions on several threads.
// Also built with ThreadSanitizer (flow.conversion.thread_sanitizer), which
// fails on any pair of unordered accesses the parts make.
#include "min_cut.h"
#include "network.h"
#include "network_families.h"
#include "search_trees.h"
#include "sparse_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using flow_test::sparse_matrix;

bool same_network(const flow::network& a, const flow::network& b) {
    if (a.first != b.first || a.size != b.size || a.arcs.size() != b.arcs.size()) return false;
    return std::memcmp(a.arcs.data(), b.arcs.data(), a.arcs.size() * sizeof(flow::edge)) == 0 &&
           std::memcmp(a.usable_to.data(), b.usable_to.data(), a.usable_to.size() * sizeof(std::int32_t)) == 0;
}

TEST(FLOW_SUITE(FlowConversionThreads), SameNetworksAsOneThread) {
    const struct {
        const char* name;
        families::network f;
    } cases[] = {
        {"grid 150 x 150", families::lattice(150, 2, 4, 7)},
        {"fractional grid 120 x 120", families::lattice(120, 2, 4, 8, false)},
        {"segmentation 120 x 120", families::segmentation(120, 3)},
        {"volume 30^3", families::lattice(30, 3, 6, 9)},
        {"random sparse", families::random_sparse(30000, 200000, 4)},
        {"GENRMF 12 x 12 x 40", families::genrmf(12, 40, 5)},
    };
    for (const auto& c : cases) {
        const sparse_matrix m = flow_test::to_sparse(c.f.n, c.f.arcs);
        flow::network one;
        ASSERT_TRUE(flow::network_from_sparse(one, m.n, m.jc.data(), m.ir.data(), m.pr.data(), 1)) << c.name;
        std::vector<unsigned char> labels_one;
        const flow::search_tree_result r_one =
            flow::search_tree_min_cut(m.n, m.jc.data(), m.ir.data(), m.pr.data(), static_cast<int>(c.f.s),
                                      static_cast<int>(c.f.t), flow_test::side, labels_one, 1);
        for (const int threads : {2, 4, 7}) {
            const std::string what = std::string(c.name) + ", " + std::to_string(threads) + " threads";
            flow::network many;
            ASSERT_TRUE(flow::network_from_sparse(many, m.n, m.jc.data(), m.ir.data(), m.pr.data(), threads))
                << what;
            EXPECT_TRUE(same_network(one, many)) << what;
            std::vector<unsigned char> labels;
            const flow::search_tree_result r =
                flow::search_tree_min_cut(m.n, m.jc.data(), m.ir.data(), m.pr.data(), static_cast<int>(c.f.s),
                                          static_cast<int>(c.f.t), flow_test::side, labels, threads);
            EXPECT_EQ(r.outcome, r_one.outcome) << what;
            EXPECT_EQ(r.value, r_one.value) << what;
            EXPECT_EQ(labels, labels_one) << what;
            // The solve in regions of 256 vertices: many regions, merged
            // over several rounds, odd counts among them.
            const flow::search_tree_result in_regions =
                flow::search_tree_min_cut(m.n, m.jc.data(), m.ir.data(), m.pr.data(), static_cast<int>(c.f.s),
                                          static_cast<int>(c.f.t), flow_test::side, labels, threads, nullptr, 256);
            EXPECT_EQ(in_regions.outcome, r_one.outcome) << what << ", regions";
            EXPECT_EQ(in_regions.value, r_one.value) << what << ", regions";
            EXPECT_EQ(labels, labels_one) << what << ", regions";
        }
    }
}

}  // namespace
