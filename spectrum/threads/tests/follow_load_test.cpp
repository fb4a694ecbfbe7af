// The count handed out while a Scope follows the load, through the entry
// points with a run queue the test sets: fewer threads when the cores are
// taken and more after three free looks, a member for every job of a
// library asking for its count with the load changing between and within
// calls; and the lag rule: one thread after regions whose members lag far
// behind the caller, the count again after a hold, and no change where the
// caller waited less than twice its own share.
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

TEST(TeamRuntime, AFollowingTeamHandsOutFewerThreadsUnderLoadAndEveryJobKeepsAMember) {
    lapack_threads::read_run_queue_with(test_queue);
    const std::chrono::milliseconds timeout(kThreadSanitizer ? 10000 : 5000);
    const auto look = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
    const int cores = lapack_threads::sample(false).cores;
    {
        g_queue = 1;
        lapack_threads::Scope scope(4, 100, /*follow_load=*/true);
        ASSERT_EQ(scope.threads(), 4);
        const int free_count = std::min(4, cores);
        look();
        EXPECT_EQ(omp_get_max_threads(), free_count) << "idle cores: the team (within the cores)";
        g_queue = kLoaded;
        look();
        EXPECT_EQ(omp_get_max_threads(), 1) << "fewer as soon as the cores are taken";
        g_queue = 1;
        look();
        EXPECT_EQ(omp_get_max_threads(), 1) << "one free look is not enough";
        look();
        EXPECT_EQ(omp_get_max_threads(), 1);
        look();
        EXPECT_EQ(omp_get_max_threads(), free_count) << "three free looks in a row";
        // A region without a count gets the most handed out since the last one.
        g_queue = kLoaded;
        EXPECT_EQ(asking_library_call(Release::keeps_count_opens_without, timeout,
                                      [&] { look(); EXPECT_EQ(omp_get_max_threads(), 1); }), "");
    }
    // Each release's way, with the load coming and going between and within calls.
    for (Release release : {Release::forwards_counts_by_nthreads, Release::keeps_count_opens_without,
                            Release::keeps_count_opens_with_count}) {
        g_forwards = release == Release::forwards_counts_by_nthreads;
        lapack_threads::Scope scope(4, 100, /*follow_load=*/true);
        for (int call = 0; call < 60; ++call) {
            g_queue = (call * 7) % 5 < 2 ? kLoaded : 1;
            if (call % 3 != 0) look();
            EXPECT_EQ(asking_library_call(release, timeout, [&] {
                          if (call % 4 == 1) { g_queue = kLoaded + 1 - g_queue; look(); omp_get_max_threads(); }
                      }), "") << "release kind " << static_cast<int>(release) << ", call " << call;
        }
    }
    g_forwards = false;
    g_told = 1;
    g_queue = 1;
    lapack_threads::read_run_queue_with(nullptr);
}

// From OpenBLAS 0.3.34 on, a count told by openblas_set_num_threads is the
// user's own: the library splits every later call by it and no longer asks
// omp_get_max_threads, for the life of the process. A Scope that told its
// team's size that way would fix the count for every call after it, and
// nothing handed out while following the load would reach the library
// (forced teams of 4 then took 5 to 11 s for 0.3 to 0.45 s of work under a
// bursty load). So the count the library splits by is the one followed.
TEST(TeamRuntime, AFollowingTeamsCountReachesALibraryThatKeepsAnExplicitCount) {
    lapack_threads::read_run_queue_with(test_queue);
    const std::chrono::milliseconds timeout(kThreadSanitizer ? 10000 : 5000);
    g_explicit = false;
    for (int call = 0; call < 3; ++call) {
        g_queue = 1;
        lapack_threads::Scope scope(4, 100, /*follow_load=*/true);
        ASSERT_EQ(scope.threads(), 4);
        EXPECT_FALSE(g_explicit) << "call " << call << ": the Scope told the library its count as the user's own";
        g_queue = kLoaded;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        int items = 0;
        EXPECT_EQ(asking_library_call(Release::keeps_count_opens_without, timeout, [] {}, &items), "");
        EXPECT_EQ(items, 1) << "call " << call << ": the library split by a count that did not follow the load";
    }
    g_explicit = false;
    g_told = 1;
    g_queue = 1;
    lapack_threads::read_run_queue_with(nullptr);
}

// Members the scheduler does not run (steal time, a CPU quota) do not show
// in the run queue; the regions' wait for them does. Here every member but
// the caller sleeps 50 ms in each region: a caller held up in its own
// (empty) share for a quarter of that, as a busy machine under the
// sanitizers does, still waits more than twice its share. (With 5 ms, a
// clean room beside two others once saw the second lagging region not
// lower the count.)
void lagging(void*) {
    if (omp_get_thread_num() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(TeamRuntime, AFollowingTeamHandsOutFewerThreadsWhileItsMembersLag) {
    lapack_threads::read_run_queue_with(test_queue);
    g_queue = 1;
    const int free_count = std::min(4, lapack_threads::sample(false).cores);
    if (free_count < 2) GTEST_SKIP() << "one core: no team to lower";
    const auto look = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    {
        lapack_threads::Scope scope(4, 100, /*follow_load=*/true);
        look(3);
        ASSERT_EQ(omp_get_max_threads(), free_count);
        for (int round = 0; round < 2; ++round) {
            GOMP_parallel(lagging, nullptr, 0, 0);
            look(3);
            EXPECT_EQ(omp_get_max_threads(), free_count) << "round " << round << ": one lagging look is not enough";
            GOMP_parallel(lagging, nullptr, 0, 0);
            look(3);
            EXPECT_EQ(omp_get_max_threads(), 1) << "round " << round << ": the caller waited for all but nothing";
            // After the hold (20 ms, then 40 ms: the lag came back at once),
            // the count comes back, and a region without a count gets it.
            look(round == 0 ? 25 : 45);
            EXPECT_EQ(omp_get_max_threads(), free_count) << "round " << round;
        }
    }
    lapack_threads::read_run_queue_with(nullptr);
}

// A region whose caller's share ends `caller` after its start and whose
// other members' end `member` after it, by the clock: sleeping to a deadline
// keeps a member's late wake-up out of the wait, so the wait is the
// difference of the two within a fraction of a millisecond.
struct Shares {
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds caller{0}, member{0};
};

void timed_shares(void* p) {
    const auto* s = static_cast<const Shares*>(p);
    std::this_thread::sleep_until(s->start + (omp_get_thread_num() == 0 ? s->caller : s->member));
}

TEST(TeamRuntime, TheLagRuleLowersTheCountOnlyAfterWaitsOfMoreThanTwiceTheShare) {
    lapack_threads::read_run_queue_with(test_queue);
    g_queue = 1;
    const int free_count = std::min(4, lapack_threads::sample(false).cores);
    if (free_count < 2) GTEST_SKIP() << "one core: no team to lower";
    struct Row {
        const char* what;
        int caller_ms, member_ms;
        bool lowered;
    };
    // Two looks in a row, each after one such region. The second row shows
    // that this harness can lower the count (else the first proves nothing).
    // The shares are long, so that a thread woken late on a busy machine
    // (10 ms and more under a bursty load of twice the cores) moves neither
    // ratio across 2: the first row's members would have to end 20 ms late
    // in both regions, the second row's caller 18 ms late in either.
    const Row rows[] = {
        {"the caller waits one and a half shares (60 ms after 40)", 40, 100, false},
        {"the caller waits twenty-nine shares (58 ms after 2)", 2, 60, true},
    };
    for (const Row& r : rows) {
        lapack_threads::Scope scope(4, 100, /*follow_load=*/true);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ASSERT_EQ(omp_get_max_threads(), free_count) << r.what;
        int count = 0;
        for (int look = 0; look < 2; ++look) {
            Shares s;
            s.caller = std::chrono::milliseconds(r.caller_ms);
            s.member = std::chrono::milliseconds(r.member_ms);
            s.start = std::chrono::steady_clock::now();
            GOMP_parallel(timed_shares, &s, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            count = omp_get_max_threads();
        }
        if (r.lowered)
            EXPECT_LT(count, free_count) << r.what;
        else
            EXPECT_EQ(count, free_count) << r.what << ": a wait of less than twice the share lowered the count";
    }
    lapack_threads::read_run_queue_with(nullptr);
}

}  // namespace
