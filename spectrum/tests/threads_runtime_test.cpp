// The team's OpenMP entry points, called directly as a conforming OpenMP
// program (and the library) calls them, without the library: this program
// defines openblas_set_num_threads itself, to stand for the library's two
// ways of taking the count it is told. Built twice: plainly, and with
// ThreadSanitizer (which must report nothing: any report ends the run).
//
//   - regions smaller than the team, by the hundred thousand: each region runs
//     exactly once on each of its members and on no other, with the queries
//     giving its size and the member's number;
//   - num_threads 0 takes the nthreads value; nested regions run alone and
//     the queries say so; a region larger than the team still gets a member
//     per number; the simple locks exclude;
//   - a library that splits its work into as many items as it was told and
//     runs them in one region, items waiting for one another at a barrier
//     (as level-3 jobs do), forwarding the count to omp_set_num_threads or
//     not, opening regions with a count or with none: every item gets a
//     member of its own. The barrier has a timeout, so a wrong count fails
//     (shown by a region deliberately given too few members) instead of
//     hanging;
//   - a team that follows the load (a run queue the test sets) hands out
//     fewer threads when the cores are taken and more after three free
//     looks, and a library asking for its count at each call, with the load
//     changing between and within calls, still gets a member for every job;
//   - it hands out one thread after regions whose members lag far behind
//     the caller, and the count again after a hold;
//   - under RLIMIT_DATA the team is smaller, and the library is told so.
#include "lapack_threads.h"
#include "thread_count.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags);
int omp_get_max_threads(void);
void omp_set_num_threads(int);
int omp_in_parallel(void);
int omp_get_thread_num(void);
int omp_get_num_threads(void);
int omp_get_num_places(void);
int omp_get_place_num_procs(int);
void omp_init_lock(void*);
void omp_destroy_lock(void*);
void omp_set_lock(void*);
void omp_unset_lock(void*);
int omp_test_lock(void*);
}

namespace {

// The library this program stands in for: the count it was last told, and
// whether it forwards it to omp_set_num_threads (OpenBLAS 0.3.21 does, 0.3.29
// and later do not).
int g_told = 1;
bool g_forwards = false;

}  // namespace

extern "C" void openblas_set_num_threads(int n) {
    g_told = n;
    if (g_forwards) omp_set_num_threads(n);
}

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#  else
constexpr bool kThreadSanitizer = false;
#  endif
#else
constexpr bool kThreadSanitizer = false;
#endif

using thread_count::threads_now;
using thread_count::threads_settled;


// What one region saw: per member number, how often fn ran as that member
// (written by that member only, read by the caller after the region: any
// missing ordering is a race ThreadSanitizer reports), and whether every
// member saw the region's size.
struct Tally {
    static constexpr int kSlots = 64;
    int size = 0;
    int runs[kSlots] = {};
    std::atomic<int> wrong{0};
};

void tally(void* p) {
    auto* t = static_cast<Tally*>(p);
    const int me = omp_get_thread_num();
    if (omp_get_num_threads() != t->size || me < 0 || me >= t->size || (omp_in_parallel() != 0) != (t->size > 1))
        t->wrong.fetch_add(1);
    if (me >= 0 && me < Tally::kSlots) ++t->runs[me];
}

// Empty when region r (of `size` members) ran exactly once on each.
std::string check(const Tally& t, int size) {
    std::string bad;
    for (int i = 0; i < Tally::kSlots; ++i) {
        const int want = i < size ? 1 : 0;
        if (t.runs[i] != want)
            bad += " member " + std::to_string(i) + " ran " + std::to_string(t.runs[i]) + " times;";
    }
    if (t.wrong.load() != 0) bad += " queries wrong in " + std::to_string(t.wrong.load()) + " members;";
    return bad;
}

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

// The library's way of running a level-3 call: `items` jobs, shared out over
// the region's members by the static schedule GCC compiles `omp parallel
// for` to; each job waits at a barrier until all have arrived (the jobs of
// one call hand panels to one another), giving up after `timeout`.
struct Jobs {
    int items = 0;
    std::chrono::milliseconds timeout{0};
    std::atomic<int> arrived{0};
    std::atomic<int> timed_out{0};
    std::atomic<int> ran[64] = {};
    std::atomic<int> thread_of[64] = {};
};

void jobs_region(void* p) {
    auto* j = static_cast<Jobs*>(p);
    const int members = omp_get_num_threads(), me = omp_get_thread_num();
    const int chunk = (j->items + members - 1) / members;
    for (int i = me * chunk; i < std::min(j->items, (me + 1) * chunk); ++i) {
        j->ran[i].fetch_add(1);
        j->thread_of[i].store(me);
        j->arrived.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + j->timeout;
        while (j->arrived.load() < j->items) {
            if (std::chrono::steady_clock::now() > until) {
                j->timed_out.fetch_add(1);
                return;
            }
            std::this_thread::yield();
        }
    }
}

enum class Release { forwards_counts_by_nthreads, keeps_count_opens_without, keeps_count_opens_with_count };

// Runs j's jobs in one region (opened with the item count, as under
// OMP_ADAPTIVE, or without one); empty when every job ran once on a member
// of its own.
std::string run_jobs(Jobs& j, Release release) {
    const unsigned count = release == Release::keeps_count_opens_with_count ? static_cast<unsigned>(j.items) : 0;
    GOMP_parallel(jobs_region, &j, count, 0);
    std::string bad;
    if (j.timed_out.load() != 0) bad += " " + std::to_string(j.timed_out.load()) + " jobs waited in vain;";
    for (int i = 0; i < j.items; ++i)
        if (j.ran[i].load() != 1) bad += " job " + std::to_string(i) + " ran " + std::to_string(j.ran[i].load()) + " times;";
    std::vector<int> owners;
    owners.reserve(static_cast<std::size_t>(j.items));
    for (int i = 0; i < j.items; ++i) owners.push_back(j.thread_of[i].load());
    std::sort(owners.begin(), owners.end());
    if (std::adjacent_find(owners.begin(), owners.end()) != owners.end()) bad += " two jobs on one member;";
    return bad;
}

// One call of the library emulated by `release`: the count it splits by
// (0.3.21: omp_get_max_threads(), which its forwarding made the told count;
// later: the count it was told), then the region.
std::string library_call(Release release, std::chrono::milliseconds timeout) {
    Jobs j;
    j.timeout = timeout;
    j.items = release == Release::forwards_counts_by_nthreads ? omp_get_max_threads() : g_told;
    if (omp_in_parallel()) j.items = 1;
    return run_jobs(j, release);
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

// A run queue set by the test: 1 is this thread alone (every core idle),
// kLoaded more tasks than any machine has cores.
constexpr int kLoaded = 100000;
std::atomic<int> g_queue{1};
int test_queue() { return g_queue.load(); }

// A library call that asks for its count first, as every release does at
// the start of each call: `items` jobs from what omp_get_max_threads()
// gives, bounded by the count told; 0.3.21 then forwards the count it takes
// to omp_set_num_threads; under OMP_ADAPTIVE the region is opened with the
// item count. `between` runs after the split, before the region (another
// query of the library's, say).
std::string asking_library_call(Release release, std::chrono::milliseconds timeout,
                                const std::function<void()>& between = [] {}) {
    Jobs j;
    j.timeout = timeout;
    j.items = std::min(omp_get_max_threads(), std::max(g_told, 1));
    if (release == Release::forwards_counts_by_nthreads) omp_set_num_threads(j.items);
    between();
    return run_jobs(j, release);
}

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

// Members the scheduler does not run (steal time, a CPU quota) do not show
// in the run queue; the regions' wait for them does. Here every member but
// the caller sleeps 5 ms in each region.
void lagging(void*) {
    if (omp_get_thread_num() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

TEST(TeamRuntime, TheBarrierCatchesJobsSharingAMember) {
    // The check above can fail: the library told 2 while regions get 1.
    omp_set_num_threads(1);
    g_told = 2;
    EXPECT_NE(library_call(Release::keeps_count_opens_without, std::chrono::milliseconds(200)), "");
    g_told = 1;
}

#if !defined(__SANITIZE_THREAD__)
// (ThreadSanitizer's shadow memory counts as data: the limit is not
// measurable there.)
long data_bytes() {
    long v[6] = {};
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) v[5] = 0;
        std::fclose(f);
    }
    return v[5] * sysconf(_SC_PAGESIZE);
}

TEST(TeamRuntime, DataLimitLowersTheCountBeforeTheLibraryIsTold) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &old), 0);
    const std::uint64_t three = lapack_threads::library_bytes(3), four = lapack_threads::library_bytes(4);
    ASSERT_GT(four, three);
    rlimit lim = old;
    // Threads take at most half of what is left.
    lim.rlim_cur = static_cast<rlim_t>(data_bytes()) + 2 * three + (four - three);
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &lim), 0);
    int got = 0, told = 0;
    std::string bad;
    {
        lapack_threads::Scope scope(8, 100);
        got = scope.threads();
        told = g_told;
        bad = library_call(Release::keeps_count_opens_without, std::chrono::milliseconds(5000));
    }
    setrlimit(RLIMIT_DATA, &old);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(bad, "");
}
#endif

}  // namespace
