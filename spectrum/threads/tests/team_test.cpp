// The team, through the entry points (no library: the program stands in for
// it): regions smaller than the team, by the hundred thousand, each run
// exactly once on each of its members and on no other, with the queries
// giving its size and the member's number; a region larger than the team
// still gets a member per number, inside a Scope and outside one, and no
// member is left after either.
#include "library_emulation.h"
#include "tests/thread_count.h"
#include "threads/lapack_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace library_emulation;
using thread_count::threads_settled;

TEST(TeamRuntime, RegionsSmallerThanTheTeamRunOnceOnEachMember) {
    // A team of four (three on two cores, so that members are not starved of
    // cores), regions of every size up to it, by count and by nthreads.
    const int team = std::thread::hardware_concurrency() > 2 ? 4 : 3;
    // TEAM_REGIONS of them; with TEAM_SECONDS, as many as fit in that time
    // and at least a quarter whatever the time (CTest's: 50,000 of 200,000
    // at least): the team outnumbers the free cores of a loaded machine by
    // design, and its regions then wait on the scheduler.
    long regions = 1000000;
    if (const char* r = std::getenv("TEAM_REGIONS")) regions = std::atol(r);
    const long least = regions / 4;
    const auto start = std::chrono::steady_clock::now();
    const char* seconds = std::getenv("TEAM_SECONDS");
    const auto budget = seconds ? std::chrono::seconds(std::atol(seconds)) : std::chrono::hours(24 * 365);
    lapack_threads::Scope scope(team, 100);
    ASSERT_EQ(scope.threads(), team) << "could not start the team's threads";
    Tally t;
    long failures = 0;
    std::string first;
    long k = 0;
    for (; k < regions && failures < 10; ++k) {
        if (k >= least && k % 1000 == 0 && std::chrono::steady_clock::now() - start > budget) break;
        const int size = 1 + static_cast<int>((k * 7 + k / 5) % team);
        t.size = size;
        if (k % 3 == 0) {
            omp_set_num_threads(size);
            GOMP_parallel(tally, &t, 0, 0);
        } else {
            GOMP_parallel(tally, &t, static_cast<unsigned>(size), 0);
        }
        const std::string bad = check(t, size);
        if (!bad.empty()) {
            if (failures++ == 0) first = "region " + std::to_string(k) + " of " + std::to_string(size) + ":" + bad;
        }
        std::fill(std::begin(t.runs), std::end(t.runs), 0);
        t.wrong.store(0);
    }
    EXPECT_EQ(failures, 0) << first;
    std::printf("%ld regions of %ld in %.1f s\n", k, regions,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}


TEST(TeamRuntime, RegionsLargerThanTheTeam) {
    const int before = threads_settled(1);
    {
        // Outside a Scope: members are started for the region and joined
        // at its end.
        Tally t;
        t.size = 6;
        GOMP_parallel(tally, &t, 6, 0);
        EXPECT_EQ(check(t, 6), "");
        EXPECT_EQ(threads_settled(before), before) << "members left after a region outside a Scope";
    }
    {
        lapack_threads::Scope scope(2, 100);
        ASSERT_EQ(scope.threads(), 2);
        Tally t;
        t.size = 5;
        GOMP_parallel(tally, &t, 5, 0);
        EXPECT_EQ(check(t, 5), "");
        Tally u;
        u.size = 2;
        GOMP_parallel(tally, &u, 2, 0);
        EXPECT_EQ(check(u, 2), "");
    }
    EXPECT_EQ(threads_settled(before), before) << "members left after the Scope";
}

}  // namespace
