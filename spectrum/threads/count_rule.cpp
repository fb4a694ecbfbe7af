// The count rule: the threads of each solver call by its kind and order
// (dsyevd with and without vectors, dsyevx), blockSpectrum's workers, the
// bounds every count keeps (the idle cores, the cores, the user's cap, a
// forced count), and, while a Scope follows the load, the count handed to
// the library during the call: the run queue read again, and the lag rule
// (the caller's wait for the other members, with its holds and back-off).
// It decides numbers only: the machine is read by machine.cpp, the members
// are started and run by team.cpp, and the count reaches the library
// through the entry points of omp_entry.cpp.
#include "count_rule.h"

#include "machine.h"
#include "omp_entry.h"
#include "team.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace lapack_threads {
namespace {

int bounded(int want, const Machine& m) {
    int k = m.forced > 0 ? m.forced : std::min(want, m.idle);
    k = std::min(k, m.cores * (m.forced > 0 ? 4 : 1));
    if (m.cap > 0) k = std::min(k, m.cap);
    return std::max(1, k);
}

}  // namespace

// The size part of the rule, from bench/spectrum_threads_bench.cpp on a
// 15-core Xeon (AVX-512 kernels) shared with other work (load average 10 to
// 20; docs/performance.md has the tables). dsyevd's time is mostly the matrix-vector
// products of the tridiagonal reduction, one parallel region each, so every
// region pays for waking its threads and waits for the slowest of them:
//   n = 100: one thread best; 2 threads cost 1.5-2x, 15 threads 50-200x.
//   n = 300: 1 and 2 threads alike; 4 and more cost 1.2-1.5x.
//   n = 1000: 2 to 8 threads 1.2-1.5x faster than one when cores are free.
//   n = 2000: 8 threads 2.5x; n = 4000: 8 threads 4x faster than one.
//   15 threads collapsed (8x one thread and worse) from n = 300 on as soon
//   as other work ran, and any count above the idle cores does so under a
//   full background load, at every order.
// dsyevd without vectors does less parallel work per order, hence its later
// steps. dsyevx (a tenth of the spectrum, by index) gains least and loses
// most: at n = 1000 one thread was as fast as any count and 8 threads took
// up to 15x as long; at n = 2000 two threads were best (1.4-2.6x), at
// n = 4000 four (2.3-2.5x), 8 threads again far slower; so it stops at 4. A count one step too
// small costs at most the gain of that step; one too large costs a multiple
// of the whole call, so the steps lean low.
int for_order(Solver s, lapack_int n, const Machine& m) {
    // The largest orders take three quarters of the cores, not all: a
    // region waits for its slowest thread, and with every core taken one
    // task of other work that starts during the call stalls them all.
    const int top = std::max(8, m.cores - m.cores / 4);
    int want;
    if (s == Solver::dsyevx) {
        want = n < 1000 ? 1 : n < 2500 ? 2 : 4;
    } else if (s == Solver::dsyevd_values) {
        want = n < 500 ? 1 : n < 900 ? 2 : n < 1500 ? 4 : n < 3000 ? 8 : top;
    } else {
        want = n < 400 ? 1 : n < 700 ? 2 : n < 1200 ? 4 : n < 2500 ? 8 : top;
    }
    return bounded(want, m);
}

// Blocks are solved single-threaded side by side; a worker pays for its
// start (tens of microseconds) and its share of the scratch, so each one
// gets at least about half a millisecond of work, and no worker waits for
// another. That is why, unlike the solver's own threads, the workers are not
// held to the idle cores: a worker the scheduler leaves waiting delays only
// its own run of blocks, which the others do not wait for, and the runs are
// short (a sixteenth of a worker's share). Measured
// (bench/spectrum_threads_bench.cpp, blocks; docs/performance.md has the tables) on
// the shared machine at load average 30, then under a busy loop per core on
// top: 15 workers ran 10^5 blocks of 3x3, 10^4 of 10x10, 10^3 of 30x30 and
// 100 of 100x100 4.5-5.2x faster than one, and under the busy loops still
// 2.2-4.7x faster, where holding them to the idle cores gave one worker.
int for_blocks(double estimated_seconds, std::size_t blocks, const Machine& m) {
    const double per_worker = 5e-4;
    const double want = estimated_seconds / per_worker;
    int k = want >= 1024.0 ? 1024 : std::max(1, static_cast<int>(want));
    k = m.forced > 0 ? std::min(m.forced, m.cores * 4) : std::min(k, m.cores);
    if (m.cap > 0) k = std::min(k, m.cap);
    if (static_cast<double>(k) > static_cast<double>(blocks)) k = static_cast<int>(blocks);
    return std::max(1, k);
}

// Single-thread dsyevd times measured on the same machine: about 1.5 us per
// call plus a cubic term (jobz 'V' roughly twice 'N').
double block_seconds(lapack_int b, char jobz) {
    const double x = static_cast<double>(b);
    const double cubic = (jobz == 'V' ? 4.0e-9 : 2.0e-9) * x * x * x;
    return 1.5e-6 + cubic;
}

int choose(Solver s, lapack_int n) {
    const Machine quiet = sample(false);
    if (for_order(s, n, quiet) <= 1) return 1;
    return for_order(s, n, sample(true));
}

#if defined(SPECTRUM_OPENBLAS)

namespace {

// Following the load during a call. The count the rule chose was right for
// the machine when the call began; other work that starts later (a build's
// compilers, another session) takes cores from under the team, and every
// region then waits for its slowest member: calls that got four to eight
// threads in a lull of a parallel build took 3 to 9 times as long as on one
// thread. So while a Scope of the rule's choosing lives, its thread looks at
// the run queue again, at most every 2 ms, when the library asks for its
// count (omp_get_max_threads, at the start of each of its calls), and sets
// the nthreads value to the idle cores its last three looks agree on (the
// least of them), at least 1 and at most the team: fewer as soon as cores
// are taken, more only when three looks in a row see them free. It is as if
// the program called omp_set_num_threads just before the library asked. A
// region opened without a count then gets the largest count asked for or set
// since the previous region (or, with neither in between, as many as that
// region), never just the latest: the library splits its work by the count
// it got and every item needs a member of its own, whatever was asked in
// between. (Members beyond the items run the region with nothing to do.) A
// forced count (MEXTOOLBOX_LAPACK_THREADS) follows the load too: it sets the
// team that is started, and on a busy machine a team of fixed size
// collapses just the same (forced teams of 8 took 40 s and more for 0.3 s
// of work under one busy loop per core); MEXTOOLBOX_LAPACK_FOLLOW=0 keeps
// the count as it is, for benchmarks that measure exactly that.
//
// The run queue does not show every way a member can be kept from its core:
// a hypervisor that takes the virtual processors from under the machine
// (steal time), a CPU quota that stops the whole process for the rest of its
// period once its threads have used it up. Only the regions show it: their
// caller waits for members long after finishing its own share. On idle cores
// that wait is a fraction of the share (a quarter on average at n = 2000 and
// 8 threads, more than twice it in one look of 50, for a few milliseconds);
// with one processor's quota, 8 threads waited 3.6 times their share over the
// call and took 10 s for 2.5 s of work on one (steal did worse: 26-40 s for
// 2.1-2.4 s). So where two looks in a row find the caller has waited more
// than twice its share, and more than 2 ms (far beyond the wake-up of a
// sleeping member), the count is divided by the ratio of the wait to the
// share over both (at least halved). It may come back after a hold of
// 20 ms; lagging again within 250 ms of coming back (a quota's period is
// 100 ms) doubles the hold, up to a second, so that a machine that stays
// short of cores is probed a few times a second at most.
struct FollowLoad {
    using clock = std::chrono::steady_clock;
    int cores = 1, online = 1;
    clock::time_point last;
    int looks[3] = {0, 0, 0};
    int next = 0;
    Lag window;              // regions since the last look
    Lag previous;            // and between the two looks before
    bool lagged = false;     // the look before found them lagging
    int lag_cap = kMaxTeam;  // the count the lag leaves
    clock::duration hold{};  // how long a lowered lag_cap stays
    clock::time_point held_until, raised_at;
    int fewest = 0, most = 0;   // the counts set, for the trace
    int lowered = 0;            // times the lag lowered the count, for the trace
    long asks = 0, looked = 0;  // the library's asks and the looks they made, for the trace
};
FollowLoad g_follow;                   // used by the Scope's thread only
thread_local bool tl_follows = false;  // this thread's Scope follows the load
thread_local int tl_handed = 0;        // the most asked for or set since the last region
thread_local int tl_last_region = 0;   // members of the last region without a count

}  // namespace

void follow_load() {
    FollowLoad& f = g_follow;
    ++f.asks;
    const auto now = std::chrono::steady_clock::now();
    if (now - f.last < std::chrono::milliseconds(2)) return;
    f.last = now;
    ++f.looked;
    using std::chrono::milliseconds;
    const Lag lag{f.window.own + f.previous.own, f.window.wait + f.previous.wait};
    const bool lagging = f.window.wait > 2 * f.window.own && f.window.wait > milliseconds(2);
    const bool lagged = f.lagged;
    f.previous = f.window;
    f.lagged = lagging;
    f.window = Lag{};
    if (lagging && lagged) {
        const int count = g_nthreads.load(std::memory_order_relaxed);
        f.lag_cap = std::max(1, std::min<int>(count / 2, static_cast<int>(count * lag.own / lag.wait)));
        const bool again = now - f.raised_at < milliseconds(250);
        f.lagged = false;
        f.hold = again ? std::min<FollowLoad::clock::duration>(2 * f.hold, std::chrono::seconds(1))
                       : milliseconds(20);
        f.held_until = now + f.hold;
        ++f.lowered;
    } else if (!lagging && f.lag_cap < g_team.size() && now >= f.held_until) {
        f.lag_cap = g_team.size();
        f.raised_at = now;
    }
    const int running = run_queue();
    if (running >= 1) {
        // The run queue counts this thread and the members that are awake.
        const int others = std::max(0, running - 1 - g_team.awake());
        f.looks[f.next] = idle_cores(others, f.cores, f.online);
        f.next = (f.next + 1) % 3;
    }
    const int count = std::max(1, std::min({f.looks[0], f.looks[1], f.looks[2], f.lag_cap, g_team.size()}));
    g_nthreads.store(count, std::memory_order_relaxed);
    f.fewest = std::min(f.fewest, count);
    f.most = std::max(f.most, count);
}

void start_following(int threads) {
    const int cores = sample(false).cores;
    g_follow = FollowLoad{};
    g_follow.cores = cores;
    g_follow.online = online_cpus(cores);
    g_follow.last = std::chrono::steady_clock::now();
    for (int& look : g_follow.looks) look = threads;
    g_follow.lag_cap = threads;
    g_follow.fewest = g_follow.most = threads;
    tl_follows = true;
    tl_handed = 0;
    tl_last_region = threads;
}

void stop_following() {
    // Every call that follows says so: a library that stops asking for its
    // count shows as a call with no asks.
    if (tl_follows && std::getenv("MEXTOOLBOX_LAPACK_TRACE"))
        std::fprintf(stderr,
                     "lapack threads: followed the load, %d to %d (%ld asks, %ld looks, %d lowered for "
                     "lagging members)\n",
                     g_follow.fewest, g_follow.most, g_follow.asks, g_follow.looked, g_follow.lowered);
    tl_follows = false;
}

bool following() { return tl_follows; }

void handed(int count) {
    if (tl_follows) tl_handed = std::max(tl_handed, count);
}

int region_members(int asked) {
    int want = asked;
    if (asked == 0) {
        want = tl_handed > 0 ? tl_handed : tl_last_region;
        tl_last_region = want;
    }
    tl_handed = 0;
    return want;
}

Lag* region_lag() { return tl_follows ? &g_follow.window : nullptr; }

#endif  // SPECTRUM_OPENBLAS

}  // namespace lapack_threads
