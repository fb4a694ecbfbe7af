// The count rule's bounds (the size thresholds themselves are measured by
// bench/spectrum_threads_bench.cpp, not fixed here): every choice within the
// cores, the idle cores, the user's cap and a forced count, and
// blockSpectrum's workers by the work and the blocks. The count handed out
// during a call (the load followed, the lag rule) is driven through the
// entry points in follow_load_test.cpp.
#include "threads/count_rule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

namespace {

using lapack_threads::Machine;
using lapack_threads::Solver;

Machine machine(int cores, int idle, int cap = 0, int forced = 0) {
    Machine m;
    m.cores = cores;
    m.idle = idle;
    m.cap = cap;
    m.forced = forced;
    return m;
}

TEST(LapackThreadsRule, BoundsOfEveryChoice) {
    for (Solver s : {Solver::dsyevd_vectors, Solver::dsyevd_values, Solver::dsyevx}) {
        for (lapack_int n : {1, 50, 399, 700, 1500, 3000, 8000}) {
            const int free_all = lapack_threads::for_order(s, n, machine(15, 15));
            EXPECT_GE(free_all, 1);
            EXPECT_LE(free_all, 15);
            // A fully busy machine: one thread, whatever the order.
            EXPECT_EQ(lapack_threads::for_order(s, n, machine(15, 0)), 1) << n;
            // Never more than the idle cores, the affinity mask or the cap.
            EXPECT_LE(lapack_threads::for_order(s, n, machine(15, 3)), 3);
            EXPECT_LE(lapack_threads::for_order(s, n, machine(2, 2)), 2);
            EXPECT_EQ(lapack_threads::for_order(s, n, machine(15, 15, 1)), 1);
            EXPECT_LE(lapack_threads::for_order(s, n, machine(15, 15, 2)), 2);
            // A forced count is taken as it is, the cap still bounding it.
            EXPECT_EQ(lapack_threads::for_order(s, n, machine(15, 0, 0, 6)), 6);
            EXPECT_EQ(lapack_threads::for_order(s, n, machine(15, 0, 1, 6)), 1);
        }
        // Small problems stay on one thread; large ones on an idle machine do not.
        EXPECT_EQ(lapack_threads::for_order(s, 100, machine(15, 15)), 1);
        EXPECT_GT(lapack_threads::for_order(s, 4000, machine(15, 15)), 2);
    }
}

TEST(LapackThreadsRule, BlockWorkersFollowTheWorkAndTheBlocks) {
    const std::size_t many = 100000;
    EXPECT_EQ(lapack_threads::for_blocks(1e-4, many, machine(15, 15)), 1);  // too little to share
    EXPECT_EQ(lapack_threads::for_blocks(10.0, many, machine(15, 15)), 15);
    // Workers share nothing: a busy machine still gets them.
    EXPECT_EQ(lapack_threads::for_blocks(10.0, many, machine(15, 0)), 15);
    EXPECT_EQ(lapack_threads::for_blocks(10.0, many, machine(2, 0)), 2);
    EXPECT_EQ(lapack_threads::for_blocks(10.0, many, machine(15, 15, 4)), 4);
    EXPECT_EQ(lapack_threads::for_blocks(1e-4, many, machine(15, 15, 0, 8)), 8);
    EXPECT_EQ(lapack_threads::for_blocks(1e-4, many, machine(15, 15, 2, 8)), 2);
    // Never more workers than blocks, forced or not.
    EXPECT_EQ(lapack_threads::for_blocks(10.0, 3, machine(15, 15)), 3);
    EXPECT_EQ(lapack_threads::for_blocks(10.0, 1, machine(15, 15, 0, 8)), 1);
    EXPECT_EQ(lapack_threads::for_blocks(0.0, 0, machine(15, 15, 0, 8)), 1);
}
}  // namespace
