// The conversions of the matrix on several threads give what one thread
// gives: Dinic's network arc for arc, the compact network's val and labels;
// so does the search trees' solve in regions on several threads, and
// Dinic's labellings on several threads give the procedure's val bits,
// labels and residual network. Also built with ThreadSanitizer
// (flow.conversion.thread_sanitizer), which fails on any pair of unordered
// accesses the parts make.
#include "min_cut.h"
#include "network.h"
#include "network_families.h"
#include "parallel.h"
#include "reference_flow.h"
#include "search_trees.h"
#include "trace.h"
#include "sparse_fixture.h"
#include "whole_network.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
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
            // The solve in regions of at least 256 vertices: one region per
            // thread, merged over rounds (on 7 threads an odd count).
            const flow::search_tree_result in_regions =
                flow::search_tree_min_cut(m.n, m.jc.data(), m.ir.data(), m.pr.data(), static_cast<int>(c.f.s),
                                          static_cast<int>(c.f.t), flow_test::side, labels, threads, nullptr, 256);
            EXPECT_EQ(in_regions.outcome, r_one.outcome) << what << ", regions";
            EXPECT_EQ(in_regions.value, r_one.value) << what << ", regions";
            EXPECT_EQ(labels, labels_one) << what << ", regions";
        }
    }
}

// The two-pass build of the compact network (matrices whose pattern is not
// symmetric) on several threads: the network of one thread, arc for arc,
// on the layered families whose parts add to bands of lists, and on those
// whose parts add to lists anywhere (random graphs, AK's numbering).
TEST(FLOW_SUITE(FlowConversionThreads), TwoPassBuildOnSeveralThreadsIsOneThreads) {
    const struct {
        const char* name;
        families::network f;
    } cases[] = {
        {"level graph 60 x 40", families::level_graph(60, 40, 3)},
        {"GENRMF 10 x 10 x 30", families::genrmf(10, 30, 4)},
        {"AK 300, published layout", families::ak_published(300)},
        {"random sparse 20000, 90000", families::random_sparse(20000, 90000, 8)},
    };
    using flow::whole::compact_network;
    for (const auto& c : cases) {
        const sparse_matrix m = flow_test::to_sparse(c.f.n, c.f.arcs);
        const int s = static_cast<int>(c.f.s), t = static_cast<int>(c.f.t);
        const double* pr = m.pr.data();
        auto value = [pr](std::uint64_t k) { return pr[k]; };
        flow::whole::census census;
        ASSERT_TRUE(flow::whole::take_census(m.n, m.jc.data(), m.ir.data(), value, c.f.s, c.f.t, census))
            << c.name;
        ASSERT_FALSE(census.repeats) << c.name;
        const std::int64_t limit = flow::whole::cut_limit(census);
        compact_network<std::int64_t> one;
        flow::whole::build_sparse(one, m.n, m.jc.data(), m.ir.data(), value, s, t, limit, 1);
        ASSERT_GT(one.arcs.size(), m.n) << c.name;
        for (const int threads : {2, 4, 7}) {
            const std::string what = std::string(c.name) + ", " + std::to_string(threads) + " threads";
            compact_network<std::int64_t> many;
            flow::whole::build_sparse(many, m.n, m.jc.data(), m.ir.data(), value, s, t, limit, threads);
            EXPECT_EQ(many.first, one.first) << what;
            EXPECT_EQ(many.terminal, one.terminal) << what;
            EXPECT_EQ(many.flow, one.flow) << what;
            ASSERT_EQ(many.arcs.size(), one.arcs.size()) << what;
            bool same = true;
            for (std::size_t a = 0; a < one.arcs.size() && same; ++a)
                same = many.arcs[a].head == one.arcs[a].head && many.arcs[a].sister == one.arcs[a].sister &&
                       many.arcs[a].cap == one.arcs[a].cap;
            EXPECT_TRUE(same) << what << ": an arc differs";
        }
    }
}

// Networks whose levels are large enough to be shared among the labellings'
// threads (384 vertices and more; s's usable arcs in chunks of 16384 from
// 32768 on, as in the first phases of the grid here): the
// procedure's val to the bit, its labels and every residual capacity, and the
// same work as on one thread.
TEST(FLOW_SUITE(FlowConversionThreads), DinicLabellingsOnSeveralThreadsAreTheProcedure) {
    const struct {
        const char* name;
        families::network f;
    } cases[] = {
        {"segmentation 200 x 200", families::segmentation(200, 5)},
        {"fractional grid 190 x 190", families::lattice(190, 2, 4, 11, false)},
        {"random sparse 30000, 300000", families::random_sparse(30000, 300000, 6)},
    };
    for (const auto& c : cases) {
        const sparse_matrix m = flow_test::to_sparse(c.f.n, c.f.arcs);
        const int s = static_cast<int>(c.f.s), t = static_cast<int>(c.f.t);
        reference::graph r = reference::from_sparse(m.n, m.jc.data(), m.ir.data(), m.pr.data());
        std::vector<unsigned char> expected;
        const double want = reference::min_cut(r, expected, s, t, flow_test::labels_sink_side);
        flow::trace first;
        for (const int threads : {1, 3, 7}) {
            const std::string what = std::string(c.name) + ", labelled by " + std::to_string(threads) + " threads";
            flow::network g;
            ASSERT_TRUE(flow::network_from_sparse(g, m.n, m.jc.data(), m.ir.data(), m.pr.data(), threads)) << what;
            std::vector<unsigned char> labels(m.n, 7);
            flow::trace tr;
            const double val = flow::min_cut(g, labels.data(), s, t, flow_test::side, &tr, threads);
            EXPECT_EQ(flow_test::bits(val), flow_test::bits(want)) << what << ": " << val << " vs " << want;
            EXPECT_EQ(labels, expected) << what;
            bool same = true;
            for (std::uint64_t u = 0; u < m.n && same; ++u)
                for (std::size_t i = 0; i < r[u].size() && same; ++i)
                    same = flow_test::bits(g.list(static_cast<int>(u))[i].cap) == flow_test::bits(r[u][i].cap);
            EXPECT_TRUE(same) << what << ": a residual capacity differs";
            if (threads == 1) {
                first = tr;
                EXPECT_GT(tr.phases, 1) << what;
            } else {
                EXPECT_EQ(tr.phases, first.phases) << what;
                EXPECT_EQ(tr.paths, first.paths) << what;
                EXPECT_EQ(tr.label_arcs, first.label_arcs) << what;
                EXPECT_EQ(tr.gather_arcs, first.gather_arcs) << what;
                EXPECT_EQ(tr.search_arcs, first.search_arcs) << what;
            }
        }
    }
}

// The crew's runs, many in a row as a labelling makes them: every chunk of a
// run is taken exactly once, nothing of a run is touched after it returns
// (the sanitizers see to that: the run's data lives on the caller's stack),
// an exception of a helper's part leaves run() on the caller, one of the
// caller's part too, and the crew still serves after either.
TEST(FLOW_SUITE(FlowConversionThreads), CrewRunsShareTheirChunksAndPassOnExceptions) {
    for (const int members : {1, 2, 5}) {
        flow::crew team(members);
        EXPECT_GE(team.members(), 1);
        EXPECT_LE(team.members(), members);
        for (int run = 0; run < 2000; ++run) {
            std::vector<int> taken(64, 0);
            std::atomic<int> cursor{0};
            auto part = [&](int) {
                for (int j; (j = cursor.fetch_add(1)) < 64;) ++taken[static_cast<std::size_t>(j)];
            };
            team.run(part);
            ASSERT_EQ(taken, std::vector<int>(64, 1)) << members << " members, run " << run;
        }
        for (int run = 0; run < 200; ++run) {
            std::atomic<int> cursor{0};
            std::atomic<bool> helper_took{false};
            auto part = [&](int m) {
                for (int j; (j = cursor.fetch_add(1)) < 256;)
                    if (m != 0) {
                        helper_took = true;
                        throw std::runtime_error("helper");
                    }
            };
            bool threw = false;
            try {
                team.run(part);
            } catch (const std::runtime_error&) {
                threw = true;
            }
            EXPECT_EQ(threw, helper_took.load()) << members << " members, run " << run;
        }
        // Both throw: the caller's exception leaves, and nothing of the
        // helpers' is left over for the next run.
        auto both_throw = [](int m) {
            if (m == 0) throw std::logic_error("caller");
            throw std::runtime_error("helper");
        };
        for (int run = 0; run < 20; ++run) EXPECT_THROW(team.run(both_throw), std::logic_error);
        int sum = 0;
        auto after = [&](int m) {
            if (m == 0) sum = 1;
        };
        team.run(after);
        EXPECT_EQ(sum, 1);
    }
}

}  // namespace
