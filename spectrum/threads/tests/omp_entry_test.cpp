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
#include <functional>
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

// A library call that opens its region without a count after asking for
// one: `handed`, what omp_get_max_threads() gave, is its item count; empty when every item got a
// member of its own and the region had exactly the members handed out (no
// fewer: two items on one member never end; no more: the count a team that
// follows the load hands out is what its regions must run on). The caller
// leads each region by 30 ms, so that the regions' lag, which this does not
// test, does not lower the count meanwhile: that takes two regions in a row
// whose members end more than twice the caller's share after it. With a
// lead of 3 ms, members woken 6 ms late twice in a row did it: 2 runs in 150
// under the sanitizers beside a bursty load of four lanes per core.
std::string call_opening_without_count(std::chrono::milliseconds timeout, int& handed) {
    Jobs j;
    j.timeout = timeout;
    j.lead = std::chrono::milliseconds(30);
    j.items = handed = omp_get_max_threads();
    std::string bad = run_jobs(j, Release::keeps_count_opens_without);
    if (j.members.load() != j.items)
        bad += " the region ran on " + std::to_string(j.members.load()) + " members, " +
               std::to_string(j.items) + " handed out;";
    return bad;
}

void nothing(void*) {}

TEST(TeamRuntime, ARegionWithoutACountGetsTheCountHandedOutForIt) {
    // A team that follows the load, a run queue the test sets; each row is
    // what happens before a library call that asks for its count and opens
    // its region without one (as every release does unless OMP_ADAPTIVE is
    // set), with the counts it must be handed out.
    lapack_threads::read_run_queue_with(test_queue);
    const std::chrono::milliseconds timeout(kThreadSanitizer ? 10000 : 5000);
    const int free_count = std::min(4, lapack_threads::sample(false).cores);
    if (free_count < 2) GTEST_SKIP() << "one core: every count is one";
    const auto look = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
    struct Row {
        const char* what;
        std::function<void()> before;
        int handed;  // 0: free_count
    };
    const Row rows[] = {
        {"idle cores", [] {}, 0},
        // A serial stretch of the program's (or 0.3.21 forwarding a count of
        // one): its region runs alone; the library's next call is handed the
        // idle cores again, and its region must have them.
        {"after a region of one set by omp_set_num_threads",
         [] {
             omp_set_num_threads(1);
             GOMP_parallel(nothing, nullptr, 0, 0);
         },
         0},
        {"the cores taken", [] { g_queue = kLoaded; }, 1},
        {"the first free look", [] { g_queue = 1; }, 1},
        {"the second", [] {}, 1},
        {"the third: the idle cores again", [] {}, 0},
    };
    lapack_threads::Scope scope(4, 100, /*follow_load=*/true);
    ASSERT_EQ(scope.threads(), 4);
    g_queue = 1;
    for (const Row& r : rows) {
        r.before();
        look();
        int handed = 0;
        EXPECT_EQ(call_opening_without_count(timeout, handed), "") << r.what;
        EXPECT_EQ(handed, r.handed == 0 ? free_count : r.handed) << r.what << ": the count handed out";
    }
    g_queue = 1;
    lapack_threads::read_run_queue_with(nullptr);
}

TEST(TeamRuntime, TheBarrierCatchesJobsSharingAMember) {
    // The check above can fail: the library told 2 while regions get 1.
    omp_set_num_threads(1);
    g_told = 2;
    EXPECT_NE(library_call(Release::keeps_count_opens_without, std::chrono::milliseconds(200)), "");
    g_told = 1;
}

}  // namespace
