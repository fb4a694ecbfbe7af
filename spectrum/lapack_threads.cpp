// The thread-count rule of the eigen kernels, and the team that runs the
// library's parallel regions.
#include "lapack_threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__linux__)
#  include <dirent.h>
#  include <sched.h>
#  include <sys/resource.h>
#  include <unistd.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#  include <immintrin.h>
#endif

namespace lapack_threads {
namespace {

// A positive integer at the start of the variable's value (OMP_NUM_THREADS
// may be a list such as "4,2": its first entry bounds the outer level, the
// only one there is here); 0 when unset or not a positive integer.
int env_count(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (end == v || errno != 0 || n < 1) return 0;
    return n > 1024 ? 1024 : static_cast<int>(n);
}

int affinity_cores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// Tasks runnable now, machine-wide, from /proc/loadavg's fourth field
// ("running/total"); -1 when it cannot be read. This count is instantaneous,
// unlike the load averages beside it, which trail a change of load by a
// minute: a background job that starts or stops just before a call would
// make them wrong in either direction. It includes the reading thread.
int runnable_now() {
#if defined(__linux__)
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return -1;
    double l1, l5, l15;
    int running = -1, total = 0;
    const int got = std::fscanf(f, "%lf %lf %lf %d/%d", &l1, &l5, &l15, &running, &total);
    std::fclose(f);
    return got == 5 ? running : -1;
#else
    return -1;
#endif
}

}  // namespace

Machine sample(bool load) {
    Machine m;
    m.cores = affinity_cores();
    m.cap = env_count("OPENBLAS_NUM_THREADS");
    if (m.cap == 0) m.cap = env_count("GOTO_NUM_THREADS");
    if (m.cap == 0) m.cap = env_count("OMP_NUM_THREADS");
    m.forced = env_count("MEXTOOLBOX_LAPACK_THREADS");
    // Busy cores: the other runnable tasks, scaled to the share of the
    // machine's cores this process may use. Three reads 0.25 ms apart, the
    // least kept: a single read catches short-lived tasks (a compiler
    // starting, a shell) as often as steady ones, while steady work (a busy
    // loop per core) shows in every read. The half millisecond is spent only
    // where the order allows threads at all (calls of 10 ms and more).
    int least = -1;
    for (int k = 0; load && k < 3; ++k) {
        if (k > 0) std::this_thread::sleep_for(std::chrono::microseconds(250));
        const int r = runnable_now();
        if (r >= 0 && (least < 0 || r < least)) least = r;
    }
    m.idle = m.cores;
    if (least >= 1) {
        int online = m.cores;
#if defined(__linux__)
        const long c = sysconf(_SC_NPROCESSORS_ONLN);
        if (c > 0) online = static_cast<int>(c);
#endif
        const double busy = static_cast<double>(least - 1) * m.cores / std::max(online, m.cores);
        m.idle = std::max(1, m.cores - static_cast<int>(std::lround(busy)));
    }
    return m;
}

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
// 20; the README has the tables). dsyevd's time is mostly the matrix-vector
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
// (bench/spectrum_threads_bench.cpp, blocks; the README has the tables) on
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

int process_threads() {
#if defined(__linux__)
    DIR* d = opendir("/proc/self/task");
    if (!d) return 0;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
#else
    return 0;
#endif
}

}  // namespace lapack_threads

// ---------------------------------------------------------------------------
// The team. OpenBLAS's OpenMP build runs each parallel region through
// GOMP_parallel and asks omp_get_max_threads / omp_in_parallel how many
// threads it may use; these entries are defined here, local to the plug-in
// (its version script exports mexFunction only), so the library's regions
// run on threads this file starts and stops, and no OpenMP runtime is loaded.
// A region's threads wait on one another (the library's level-3 routines
// hand panels between them), so every member runs on a thread of its own;
// the team's size is fixed when the Scope starts it, and the library is told
// that size, so no region asks for more.
#if defined(SPECTRUM_OPENBLAS)

namespace {

thread_local int tl_member = 0;    // omp_get_thread_num
thread_local int tl_team = 1;      // omp_get_num_threads
thread_local int tl_parallel = 0;  // inside a region, or a SerialHere thread

std::atomic<int> g_max_threads{1};  // omp_get_max_threads

void cpu_relax() {
#  if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#  else
    std::this_thread::yield();
#  endif
}

// Waits before sleeping: a region follows the previous one within
// microseconds during a call (each matrix-vector product of the reduction is
// one), and a sleep and wake-up costs more than that. First a short spin
// (about 50 us), then yielding the core for up to a millisecond, so that a
// member the scheduler has put on the same core gets to run (with more
// threads than free cores, pure spinning keeps out the very thread the
// others wait for); then the caller sleeps.
class Backoff {
public:
    bool wait_more() {
        if (spins_ < 1000) {
            ++spins_;
            cpu_relax();
            return true;
        }
        if (spins_++ == 1000) start_ = std::chrono::steady_clock::now();
        std::this_thread::yield();
        return (spins_ & 15) != 0 || std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(1);
    }

private:
    int spins_ = 0;
    std::chrono::steady_clock::time_point start_;
};

class Team {
public:
    // Starts up to extra threads beside the caller; returns how many started.
    int start(int extra) {
        stop_ = false;
        const unsigned now = generation_.load(std::memory_order_acquire);
        for (int i = 0; i < extra; ++i) {
            try {
                threads_.emplace_back([this, i, now] { work(i + 1, now); });
            } catch (...) {
                break;  // out of threads or address space: run with fewer
            }
        }
        return static_cast<int>(threads_.size());
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    int size() const { return static_cast<int>(threads_.size()) + 1; }

    void run(void (*fn)(void*), void* data, int members) {
        fn_ = fn;
        data_ = data;
        members_ = members;
        pending_.store(members - 1, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        enter(0, members);
        fn(data);
        leave();
        Backoff backoff;
        while (pending_.load(std::memory_order_acquire) != 0) {
            if (!backoff.wait_more()) {
                std::unique_lock<std::mutex> lock(mutex_);
                done_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
            }
        }
    }

private:
    static void enter(int member, int members) {
        tl_member = member;
        tl_team = members;
        ++tl_parallel;
    }
    static void leave() {
        tl_member = 0;
        tl_team = 1;
        --tl_parallel;
    }

    void work(int member, unsigned seen) {
        for (;;) {
            unsigned g = generation_.load(std::memory_order_acquire);
            Backoff backoff;
            while (g == seen && backoff.wait_more()) g = generation_.load(std::memory_order_acquire);
            if (g == seen) {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
                g = generation_.load(std::memory_order_acquire);
            }
            seen = g;
            if (stop_) return;
            if (member < members_) {
                enter(member, members_);
                fn_(data_);
                leave();
                if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    done_.notify_one();
                }
            }
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::atomic<unsigned> generation_{0};
    std::atomic<int> pending_{0};
    void (*fn_)(void*) = nullptr;
    void* data_ = nullptr;
    int members_ = 1;
    bool stop_ = false;
};

Team g_team;  // used by one Scope at a time (gateway calls are sequential)

// The library keeps one buffer per thread it was told about (mapped, not
// touched until used; kept for reuse until the plug-in unloads) and retries
// a failed mapping forever. Under an address-space limit, a count is only
// handed over when its buffers, with the threads' stacks, fit in well under
// half of what is left.
constexpr double kBufferBytes = 132.0 * (1 << 20);
// A thread's stack (8 MB) and the C library's malloc arena it may get (64 MB
// reserved); measured: about 200 MB of address space per thread, buffer
// included.
constexpr double kStackBytes = 72.0 * (1 << 20);
int g_buffers = 1;  // the most threads the library was told about

// Threads whose new buffers (fresh: those beyond the `mapped` ones already
// there) and stacks fit in well under half of the address space left.
int address_space_limit(int want, int mapped) {
#  if defined(__linux__)
    rlimit r{};
    if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return want;
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const double used = static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
    const double room = (static_cast<double>(r.rlim_cur) - used) / 2.0;
    int k = want;
    while (k > 1 && std::max(0, k - mapped) * kBufferBytes + (k - 1) * kStackBytes > room) --k;
    return k;
#  else
    (void)mapped;
    return want;
#  endif
}

}  // namespace

extern "C" {
int omp_get_max_threads(void) { return tl_parallel ? 1 : g_max_threads.load(std::memory_order_relaxed); }
int omp_in_parallel(void) { return tl_parallel != 0; }
int omp_get_thread_num(void) { return tl_member; }
int omp_get_num_threads(void) { return tl_team; }
// The library's own core count at load: one, so that it maps a single
// buffer then; every call sets its count.
int omp_get_num_places(void) { return 1; }
void omp_set_num_threads(int n) {
    g_max_threads.store(std::max(1, std::min(n, g_team.size())), std::memory_order_relaxed);
}
// Newer releases of the library (Debian 13's) count the cores of each
// place, and guard a few tables with OpenMP's simple locks. A lock is
// libgomp's omp_lock_t, four bytes the library allocates: here a spin lock
// on them that yields its core while it waits.
int omp_get_place_num_procs(int /*place*/) { return 1; }
static_assert(sizeof(std::atomic<int>) == 4 && alignof(std::atomic<int>) <= 4,
              "an OpenMP lock is four bytes");
void omp_init_lock(void* lock) { new (lock) std::atomic<int>(0); }
void omp_destroy_lock(void* /*lock*/) {}
void omp_set_lock(void* lock) {
    auto* held = static_cast<std::atomic<int>*>(lock);
    while (held->exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
}
void omp_unset_lock(void* lock) { static_cast<std::atomic<int>*>(lock)->store(0, std::memory_order_release); }
void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned /*flags*/) {
    int members = num_threads ? static_cast<int>(num_threads) : omp_get_max_threads();
    if (tl_parallel || members <= 1 || g_team.size() < 2) {
        ++tl_parallel;
        fn(data);
        --tl_parallel;
        return;
    }
    g_team.run(fn, data, std::min(members, g_team.size()));
}
}  // extern "C"

namespace lapack_threads {

Scope::Scope(int threads) {
    const int asked = threads;
    threads = address_space_limit(std::max(1, std::min(threads, 64)), g_buffers);
    if (threads > 1) threads = g_team.start(threads - 1) + 1;
    threads_ = threads;
    if (std::getenv("MEXTOOLBOX_LAPACK_TRACE"))
        std::fprintf(stderr, "lapack threads: %d asked, %d run\n", asked, threads);
    if (threads > 1) {
        g_buffers = std::max(g_buffers, threads);
        openblas_set_num_threads(threads);
    }
}

Scope::~Scope() {
    if (threads_ > 1) {
        openblas_set_num_threads(1);
        g_team.stop();
    }
}

// Each thread that runs solver calls side by side may map a buffer of its
// own in the library (its matrix products take one per call).
int fit_address_space(int threads) { return address_space_limit(std::max(1, threads), 1); }

SerialHere::SerialHere() { ++tl_parallel; }
SerialHere::~SerialHere() { --tl_parallel; }

}  // namespace lapack_threads

#else  // another LAPACK: it keeps its own threading

namespace lapack_threads {
int fit_address_space(int threads) { return threads < 1 ? 1 : threads; }
Scope::Scope(int threads) : threads_(threads < 1 ? 1 : threads) {}
Scope::~Scope() = default;
SerialHere::SerialHere() = default;
SerialHere::~SerialHere() = default;
}  // namespace lapack_threads

#endif
