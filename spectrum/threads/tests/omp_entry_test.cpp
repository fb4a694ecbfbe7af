// The OpenMP entry points and what each promises, called as a conforming
// OpenMP program (and the library) calls them: the queries outside and
// inside regions, num_threads 0 taking the nthreads value, nested regions
// running alone, the simple locks excluding; and the library's level-3
// calls, whichever way a release takes its count and opens its regions:
// every item gets a member of its own, and a region opened without a count
// gets the count omp_get_max_threads handed out for it.
#include "library_emulation.h"
#include "threads/lapack_threads.h"
#include "threads/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

namespace {

using namespace library_emulation;

struct Nested {
    std::atomic<int> wrong{0};
    std::atomic<int> inner_runs{0};
    int outer = 0;
};

void inner(void* p) {
    auto* n = static_cast<Nested*>(p);
    n->inner_runs.fetch_add(1);
    if (omp_get_num_threads() != 1 || omp_get_thread_num() != 0 || !omp_in_parallel() || omp_get_max_threads() != 1)
        n->wrong.fetch_add(1);
}

void outer(void* p) {
    auto* n = static_cast<Nested*>(p);
    const int me = omp_get_thread_num();
    if (omp_get_max_threads() != 1) n->wrong.fetch_add(1);  // a region here would run alone
    GOMP_parallel(inner, n, 0, 0);
    GOMP_parallel(inner, n, 5, 0);
    // The enclosing region's values again.
    if (omp_get_thread_num() != me || omp_get_num_threads() != n->outer || !omp_in_parallel()) n->wrong.fetch_add(1);
}

TEST(TeamRuntime, QueriesNestingAndCounts) {
    // Outside any region.
    EXPECT_EQ(omp_get_thread_num(), 0);
    EXPECT_EQ(omp_get_num_threads(), 1);
    EXPECT_FALSE(omp_in_parallel());
    EXPECT_EQ(omp_get_num_places(), 1);
    EXPECT_EQ(omp_get_place_num_procs(0), 1);
    EXPECT_EQ(omp_get_place_num_procs(1), 0);
    lapack_threads::Scope scope(3, 100);
    ASSERT_EQ(scope.threads(), 3) << "could not start the team's threads";
    EXPECT_EQ(omp_get_max_threads(), 3) << "a Scope sets nthreads to its team's size";
    omp_set_num_threads(2);
    EXPECT_EQ(omp_get_max_threads(), 2);
    omp_set_num_threads(0);  // not a positive count: ignored
    omp_set_num_threads(-3);
    EXPECT_EQ(omp_get_max_threads(), 2);
    Tally t;
    t.size = 2;
    GOMP_parallel(tally, &t, 0, 0);
    EXPECT_EQ(check(t, 2), "");

    // Nested regions run alone, each once per member of the outer one.
    omp_set_num_threads(3);
    Nested n;
    n.outer = 3;
    GOMP_parallel(outer, &n, 0, 0);
    EXPECT_EQ(n.inner_runs.load(), 6);
    EXPECT_EQ(n.wrong.load(), 0);

    // A region of one member is not active.
    Tally one;
    one.size = 1;
    GOMP_parallel(tally, &one, 1, 0);
    EXPECT_EQ(check(one, 1), "");
}

struct Locked {
    alignas(4) unsigned char lock[4];
    long counter = 0;  // guarded by lock only
    int per_member = 0;
    std::atomic<int> tried{0};
};

void add_under_lock(void* p) {
    auto* l = static_cast<Locked*>(p);
    for (int i = 0; i < l->per_member; ++i) {
        if (i % 64 == 0 && omp_test_lock(l->lock)) {
            l->tried.fetch_add(1);
        } else {
            omp_set_lock(l->lock);
        }
        ++l->counter;
        omp_unset_lock(l->lock);
    }
}

TEST(TeamRuntime, SimpleLocksExclude) {
    lapack_threads::Scope scope(4, 100);
    ASSERT_EQ(scope.threads(), 4);
    Locked l;
    l.per_member = kThreadSanitizer ? 5000 : 50000;
    omp_init_lock(l.lock);
    EXPECT_TRUE(omp_test_lock(l.lock));
    EXPECT_FALSE(omp_test_lock(l.lock)) << "a held lock cannot be taken";
    omp_unset_lock(l.lock);
    GOMP_parallel(add_under_lock, &l, 4, 0);
    omp_destroy_lock(l.lock);
    EXPECT_EQ(l.counter, 4L * l.per_member);

}

TEST(TeamRuntime, EveryJobOfTheLibraryGetsAMemberWhicheverWayItTakesTheCount) {
    const std::chrono::milliseconds timeout(kThreadSanitizer ? 10000 : 5000);
    for (Release release : {Release::forwards_counts_by_nthreads, Release::keeps_count_opens_without,
                            Release::keeps_count_opens_with_count}) {
        g_forwards = release == Release::forwards_counts_by_nthreads;
        for (int threads : {1, 2, 3, 5, 8}) {
            lapack_threads::Scope scope(threads, 100);
            EXPECT_EQ(g_told, scope.threads());
            for (int call = 0; call < 20; ++call)
                EXPECT_EQ(library_call(release, timeout), "")
                    << "release kind " << static_cast<int>(release) << ", " << threads << " threads";
        }
    }
    g_forwards = false;
    g_told = 1;
}

TEST(TeamRuntime, TheBarrierCatchesJobsSharingAMember) {
    // The check above can fail: the library told 2 while regions get 1.
    omp_set_num_threads(1);
    g_told = 2;
    EXPECT_NE(library_call(Release::keeps_count_opens_without, std::chrono::milliseconds(200)), "");
    g_told = 1;
}

}  // namespace
