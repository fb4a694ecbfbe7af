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
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#  include <dirent.h>
#  include <pthread.h>
#  include <sched.h>
#  include <sys/mman.h>
#  include <sys/resource.h>
#  include <sys/syscall.h>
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

// The whole of a small file ("" when it cannot be read).
std::string file_text(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (std::size_t{1} << 20))
            text.append(buf, got);
        std::fclose(f);
    }
    return text;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

bool has_token(const std::string& list, const char* token) {
    for (const std::string& t : split(list, ',')) {
        if (t == token) return true;
    }
    return false;
}

// Processors' worth of one cgroup folder's quota (0: none or unreadable).
double folder_quota(const std::string& folder, bool v2) {
    double quota = 0, period = 0;
    if (v2) {
        // cpu.max: "max 100000" or "<quota> <period>", in microseconds
        const std::string text = file_text(folder + "/cpu.max");
        if (text.compare(0, 3, "max") == 0 || std::sscanf(text.c_str(), "%lf %lf", &quota, &period) != 2)
            return 0;
    } else {
        // -1 in cpu.cfs_quota_us: none
        if (std::sscanf(file_text(folder + "/cpu.cfs_quota_us").c_str(), "%lf", &quota) != 1 ||
            std::sscanf(file_text(folder + "/cpu.cfs_period_us").c_str(), "%lf", &period) != 1)
            return 0;
    }
    return quota > 0 && period > 0 ? quota / period : 0;
}

}  // namespace

int quota_cores(const std::string& root) {
#if defined(__linux__)
    // Our cgroup, by hierarchy: "0::/path" (v2) or "N:cpu,cpuacct:/path" (v1).
    std::string v2_path, v1_path;
    bool v1_found = false, v2_found = false;
    for (const std::string& line : split(file_text(root + "/proc/self/cgroup"), '\n')) {
        const std::vector<std::string> f = split(line, ':');
        if (f.size() < 3) continue;
        const std::string path = line.substr(f[0].size() + f[1].size() + 2);
        if (f[0] == "0" && f[1].empty()) {
            v2_path = path;
            v2_found = true;
        } else if (has_token(f[1], "cpu")) {
            v1_path = path;
            v1_found = true;
        }
    }
    // Where each hierarchy is mounted: "id parent dev root mountpoint opts
    // [tags] - fstype source superopts". The cgroup of `root` is at the mount
    // point; ours lies below it, or is out of sight (a namespace's outside).
    double least = 0;
    for (const std::string& line : split(file_text(root + "/proc/self/mountinfo"), '\n')) {
        const std::vector<std::string> f = split(line, ' ');
        std::size_t dash = 0;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (dash < 6 || dash + 1 >= f.size()) continue;
        const std::string& type = f[dash + 1];
        const bool v2 = type == "cgroup2" && v2_found;
        const bool v1 = type == "cgroup" && v1_found && dash + 3 < f.size() && has_token(f[dash + 3], "cpu");
        if (!v2 && !v1) continue;
        const std::string& mount_root = f[3];
        std::string path = v2 ? v2_path : v1_path;
        if (mount_root != "/") {
            if (path.compare(0, mount_root.size(), mount_root) != 0 ||
                (path.size() > mount_root.size() && path[mount_root.size()] != '/'))
                continue;
            path = path.substr(mount_root.size());
        }
        // The quota of each folder from ours up to the mount point binds.
        for (;;) {
            std::string folder = root;
            folder += f[4];
            folder += path;
            const double q = folder_quota(folder, v2);
            if (q > 0 && (least == 0 || q < least)) least = q;
            const std::size_t slash = path.find_last_of('/');
            if (slash == std::string::npos || path.size() <= 1) break;
            path = slash == 0 ? std::string("/") : path.substr(0, slash);
        }
    }
    return least > 0 ? std::max(1, static_cast<int>(least)) : 0;
#else
    (void)root;
    return 0;
#endif
}

namespace {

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

// The processors online (at least `cores`, the affinity mask's).
int online_cpus(int cores) {
#if defined(__linux__)
    const long c = sysconf(_SC_NPROCESSORS_ONLN);
    if (c > cores) return static_cast<int>(c);
#endif
    return cores;
}

// Of `cores`, those not taken by `others` runnable tasks of other work, which
// the run queue counts machine-wide: scaled to the share of the `online`
// processors this process may use. At least 1.
int idle_cores(int others, int cores, int online) {
    const double busy = static_cast<double>(others) * cores / std::max(online, cores);
    return std::max(1, cores - static_cast<int>(std::lround(busy)));
}

int (*g_run_queue)() = runnable_now;

}  // namespace

void read_run_queue_with(int (*reader)()) { g_run_queue = reader ? reader : runnable_now; }
int run_queue() { return g_run_queue(); }

namespace {
// quota_cores() of the machine, read again at most once a second (a call's
// sample must not cost the reads of four files each time).
int quota_now() {
    // MEXTOOLBOX_LAPACK_QUOTA=0 leaves the quota out (benchmarks: what the
    // regions' lag does alone, bench/spectrum_quota).
    if (const char* q = std::getenv("MEXTOOLBOX_LAPACK_QUOTA"); q && std::strcmp(q, "0") == 0) return 0;
    static std::mutex mutex;
    static std::chrono::steady_clock::time_point read_at;
    static int cores = 0;
    static bool read = false;
    std::lock_guard<std::mutex> lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!read || now - read_at > std::chrono::seconds(1)) {
        cores = quota_cores();
        read_at = now;
        read = true;
    }
    return cores;
}
}  // namespace

Machine sample(bool load) {
    Machine m;
    m.cores = affinity_cores();
    // A CPU quota stops every thread of the process for the rest of its
    // period once they have used it up, and a region waits for the members
    // stopped: threads beyond the quota's processors lose (8 threads under a
    // quota of one processor took about 6 times one thread's time).
    if (const int q = quota_now(); q > 0 && q < m.cores) m.cores = q;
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
        const int r = run_queue();
        if (r >= 0 && (least < 0 || r < least)) least = r;
    }
    m.idle = least >= 1 ? idle_cores(least - 1, m.cores, online_cpus(m.cores)) : m.cores;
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
// The team: the OpenMP entry points the library calls, defined here, local to
// the plug-in like the library itself (its version script exports mexFunction
// only), so that no OpenMP runtime is loaded and the library's parallel
// regions run on threads this file starts for one solver call and joins
// after it. Each entry point has its OpenMP meaning:
//
//   GOMP_parallel(fn, data, n, flags)  runs fn(data) once on each member
//       0 .. m-1 of a region (the caller is member 0) and returns when every
//       member has finished; m is n, or the nthreads value when n is 0. The
//       team's members beyond m stay idle and never run the region. A region
//       met inside another region, or on a SerialHere thread, runs on its
//       thread alone (one level of parallelism, as OpenMP's default
//       max-active-levels of 1). A region asking for more members than the
//       team has gets them started for it; outside a Scope they are joined at
//       the region's end. (The library asks at most the count it was told, so
//       this is a safety net, not a path the kernels take; where even that
//       fails the region runs with the members there are.)
//   omp_get_thread_num / omp_get_num_threads  the member's number and the
//       size of the innermost region (0 and 1 outside any).
//   omp_in_parallel  true inside an active region (one of two members or
//       more), in any region within one, and on a SerialHere thread.
//   omp_get_max_threads  the members a region without a count gets now: the
//       nthreads value, 1 where a region would run alone.
//   omp_set_num_threads(n)  sets the nthreads value (n < 1 is ignored).
//   omp_get_num_places / omp_get_place_num_procs  one place of one
//       processor: members are not bound to processors, and the library sizes
//       its buffers at load by the processors of the places (one buffer, not
//       one per core).
//   omp_init_lock / omp_destroy_lock / omp_set_lock / omp_unset_lock /
//   omp_test_lock  OpenMP's simple locks on the four bytes of libgomp's
//       omp_lock_t, which the library allocates.
//
// What the library does with them (OpenBLAS 0.3.21, 0.3.29 and 0.3.34 were
// read): each BLAS call takes omp_get_max_threads() as its thread count (1
// when omp_in_parallel()), from 0.3.29 on bounded by the value
// omp_get_max_threads() gave when the library initialised at load; it splits
// its work into that many items and runs them in one region through
// GOMP_parallel, with n = 0, or with n = the item count under OMP_ADAPTIVE.
// Level-3 items wait on one another, so two items on one thread never end:
// every item needs a member of its own. Hence the nthreads value starts at
// the most members a team can have (what the library reads at load), a Scope
// sets it to the size of the team it started, and the library is told the
// same count (openblas_set_num_threads, which 0.3.21 forwards to
// omp_set_num_threads and later releases do not): its regions never ask for
// more members than there are, whichever way a release passes the count.
#if defined(SPECTRUM_OPENBLAS)

namespace {

constexpr int kMaxTeam = 64;
// A member runs the library's inner kernels only (the level-3 drivers and
// their job tables stay on the calling thread): a small stack of its own,
// whatever RLIMIT_STACK says (a site's `ulimit -s 500000` would otherwise
// give every member half a gigabyte of address space).
constexpr std::size_t kMemberStack = std::size_t{4} << 20;

thread_local int tl_member = 0;  // omp_get_thread_num
thread_local int tl_size = 1;    // omp_get_num_threads
thread_local int tl_level = 0;   // regions this thread is in
thread_local int tl_active = 0;  // of those, active ones
thread_local int tl_serial = 0;  // SerialHere scopes on this thread

std::atomic<int> g_nthreads{kMaxTeam};  // the nthreads value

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

// The calling thread as member `member` of a region of `size` (restored when
// it ends).
class InRegion {
public:
    InRegion(int member, int size) : member_(tl_member), size_(tl_size), active_(size > 1 ? 1 : 0) {
        tl_member = member;
        tl_size = size;
        ++tl_level;
        tl_active += active_;
    }
    ~InRegion() {
        tl_member = member_;
        tl_size = size_;
        --tl_level;
        tl_active -= active_;
    }
    InRegion(const InRegion&) = delete;
    InRegion& operator=(const InRegion&) = delete;

private:
    int member_, size_, active_;
};

// The caller's time in regions: its own share of their work, and its wait
// for the other members after that share.
struct Lag {
    std::chrono::steady_clock::duration own{}, wait{};
};

struct Region {
    void (*fn)(void*) = nullptr;
    void* data = nullptr;
    int size = 1;
};

class Team {
public:
    // Starts members until the team has `size` (the caller included), as far
    // as threads can be had; returns the team's size.
    int grow(int size) {
        size = std::min(size, kMaxTeam);
        if (workers_ + 1 >= size) return workers_ + 1;
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return workers_ + 1;
        if (pthread_attr_setstacksize(&attr, kMemberStack) == 0) {
            while (workers_ + 1 < size) {
                Member& m = members_[workers_ + 1];
                m.owner = this;
                m.index = workers_ + 1;
                m.stop = false;
                m.seen = m.go.load(std::memory_order_relaxed);
                if (pthread_create(&m.thread, &attr, &Team::main_of, &m) != 0) break;
                ++workers_;
            }
        }
        pthread_attr_destroy(&attr);
        return workers_ + 1;
    }

    // Ends and joins every member.
    void stop() {
        for (int i = 1; i <= workers_; ++i) {
            members_[i].stop = true;
            members_[i].go.fetch_add(1, std::memory_order_seq_cst);
        }
        wake_sleepers();
        for (int i = 1; i <= workers_; ++i) pthread_join(members_[i].thread, nullptr);
        workers_ = 0;
    }

    int size() const { return workers_ + 1; }
    // Members not asleep now (working, or waiting awake for a region).
    int awake() const { return workers_ - sleepers_.load(std::memory_order_relaxed); }

    // Runs r on members 0 .. r.size - 1 (r.size <= size()), the caller
    // being member 0; returns when all have finished.
    // With `lag`, the caller adds the time of its own share and of its wait
    // for the others after it.
    void run(const Region& r, Lag* lag) {
        using clock = std::chrono::steady_clock;
        const clock::time_point start = lag ? clock::now() : clock::time_point{};
        pending_.store(r.size - 1, std::memory_order_relaxed);
        // Each member's region is written before its own go is bumped
        // (release), and read by it only after it has seen the bump
        // (acquire): no member can read a region half written, and members
        // beyond the region are not woken at all.
        for (int i = 1; i < r.size; ++i) {
            members_[i].region = r;
            members_[i].go.fetch_add(1, std::memory_order_seq_cst);
        }
        wake_sleepers();
        {
            InRegion in(0, r.size);
            r.fn(r.data);
        }
        const clock::time_point own_end = lag ? clock::now() : clock::time_point{};
        Backoff backoff;
        while (pending_.load(std::memory_order_acquire) != 0) {
            if (backoff.wait_more()) continue;
            std::unique_lock<std::mutex> lock(mutex_);
            waiting_.store(true, std::memory_order_seq_cst);
            while (pending_.load(std::memory_order_seq_cst) != 0) done_.wait(lock);
            waiting_.store(false, std::memory_order_relaxed);
        }
        if (lag) {
            lag->own += own_end - start;
            lag->wait += clock::now() - own_end;
        }
    }

    // One thread at a time opens regions on the team (the gateway's; the
    // library's calls from other threads are SerialHere ones).
    std::mutex& master() { return master_; }
    bool in_scope = false;  // a Scope keeps the team between regions

private:
    struct alignas(64) Member {
        std::atomic<unsigned> go{0};  // bumped for each region of this member, and to stop it
        unsigned seen = 0;            // go when the thread was started
        Region region;
        bool stop = false;
        Team* owner = nullptr;
        int index = 0;
        pthread_t thread{};
    };

    static void* main_of(void* arg) {
        auto* m = static_cast<Member*>(arg);
        m->owner->work(*m);
        return nullptr;
    }

    void work(Member& m) {
        unsigned seen = m.seen;
        for (;;) {
            Backoff backoff;
            unsigned g;
            while ((g = m.go.load(std::memory_order_acquire)) == seen) {
                if (backoff.wait_more()) continue;
                std::unique_lock<std::mutex> lock(mutex_);
                sleepers_.fetch_add(1, std::memory_order_seq_cst);
                while (m.go.load(std::memory_order_seq_cst) == seen) wake_.wait(lock);
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
            }
            seen = g;
            if (m.stop) return;
            const Region r = m.region;
            {
                InRegion in(m.index, r.size);
                r.fn(r.data);
            }
            if (pending_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
                waiting_.load(std::memory_order_seq_cst)) {
                { std::lock_guard<std::mutex> lock(mutex_); }
                done_.notify_one();
            }
        }
    }

    // A member that has gone to sleep checks its go under the mutex after
    // counting itself a sleeper; the bump comes before this count is read,
    // so either the member sees the bump or it is woken here.
    void wake_sleepers() {
        if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
        { std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }

    Member members_[kMaxTeam];  // [0] unused: member 0 is the caller
    int workers_ = 0;
    std::atomic<int> pending_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> waiting_{false};
    std::mutex mutex_, master_;
    std::condition_variable wake_, done_;
};

Team g_team;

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
    int fewest = 0, most = 0;  // the counts set, for the trace
    int lowered = 0;           // times the lag lowered the count, for the trace
};
FollowLoad g_follow;                   // used by the Scope's thread only
thread_local bool tl_follows = false;  // this thread's Scope follows the load
thread_local int tl_handed = 0;        // the most asked for or set since the last region
thread_local int tl_last_region = 0;   // members of the last region without a count

void follow_load() {
    FollowLoad& f = g_follow;
    const auto now = std::chrono::steady_clock::now();
    if (now - f.last < std::chrono::milliseconds(2)) return;
    f.last = now;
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
    const int running = lapack_threads::run_queue();
    if (running >= 1) {
        // The run queue counts this thread and the members that are awake.
        const int others = std::max(0, running - 1 - g_team.awake());
        f.looks[f.next] = lapack_threads::idle_cores(others, f.cores, f.online);
        f.next = (f.next + 1) % 3;
    }
    const int count = std::max(1, std::min({f.looks[0], f.looks[1], f.looks[2], f.lag_cap, g_team.size()}));
    g_nthreads.store(count, std::memory_order_relaxed);
    f.fewest = std::min(f.fewest, count);
    f.most = std::max(f.most, count);
}

void run_alone(void (*fn)(void*), void* data) {
    InRegion in(0, 1);
    fn(data);
}

}  // namespace

extern "C" {
int omp_get_max_threads(void) {
    if (tl_level > 0 || tl_serial > 0) return 1;
    if (!tl_follows) return g_nthreads.load(std::memory_order_relaxed);
    follow_load();
    const int n = g_nthreads.load(std::memory_order_relaxed);
    tl_handed = std::max(tl_handed, n);
    return n;
}
void omp_set_num_threads(int n) {
    if (n < 1) return;
    g_nthreads.store(std::min(n, kMaxTeam), std::memory_order_relaxed);
    if (tl_follows) tl_handed = std::max(tl_handed, std::min(n, kMaxTeam));
}
int omp_in_parallel(void) { return tl_active > 0 || tl_serial > 0; }
int omp_get_thread_num(void) { return tl_member; }
int omp_get_num_threads(void) { return tl_size; }
int omp_get_num_places(void) { return 1; }
int omp_get_place_num_procs(int place) { return place == 0 ? 1 : 0; }

static_assert(sizeof(std::atomic<int>) == 4 && alignof(std::atomic<int>) <= 4,
              "an OpenMP lock is four bytes");
void omp_init_lock(void* lock) { new (lock) std::atomic<int>(0); }
void omp_destroy_lock(void* /*lock*/) {}
void omp_set_lock(void* lock) {
    auto* held = static_cast<std::atomic<int>*>(lock);
    Backoff backoff;
    while (held->exchange(1, std::memory_order_acquire) != 0) {
        if (!backoff.wait_more()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
void omp_unset_lock(void* lock) { static_cast<std::atomic<int>*>(lock)->store(0, std::memory_order_release); }
int omp_test_lock(void* lock) {
    return static_cast<std::atomic<int>*>(lock)->exchange(1, std::memory_order_acquire) == 0;
}

void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned /*flags: binding*/) {
    if (tl_level > 0 || tl_serial > 0) return run_alone(fn, data);
    int want = num_threads != 0 ? static_cast<int>(std::min<unsigned>(num_threads, kMaxTeam))
                                : g_nthreads.load(std::memory_order_relaxed);
    if (tl_follows) {
        if (num_threads == 0) {
            want = tl_handed > 0 ? tl_handed : tl_last_region;
            tl_last_region = want;
        }
        tl_handed = 0;
    }
    if (want <= 1) return run_alone(fn, data);
    std::lock_guard<std::mutex> master(g_team.master());
    const int size = g_team.grow(want);
    if (size <= 1) return run_alone(fn, data);
    g_team.run(Region{fn, data, std::min(want, size)}, tl_follows ? &g_follow.window : nullptr);
    if (!g_team.in_scope) g_team.stop();
}
}  // extern "C"

// ---------------------------------------------------------------------------
// What a call maps. The library keeps a buffer for each thread it was told
// about and one for each thread that calls it at the same time; it maps them
// when first needed (a thread's when it is told the count), keeps them for
// reuse until the plug-in unloads, and retries a failed mapping forever (an
// uninterruptible loop, not an error). Measured in fresh processes (VmSize
// and the data size of /proc/self/statm before and after first calls at 1,
// 2 and 4 threads, alike in 0.3.21, 0.3.29 and 0.3.34): one buffer of 129 MB
// is mapped at load, a call on k threads maps k more (k thread buffers and
// the caller's, one of them the load's), and a later call maps only what goes
// beyond the largest count before it; the buffers count against RLIMIT_DATA
// as well as RLIMIT_AS. So a call's new buffers and its members' stacks are
// counted against what both limits leave before the count is handed over: a
// count that does not fit (in half of that room) is lowered, and a call whose single thread does not
// fit is refused by the gateway's memory guard (library_bytes is part of its
// need).
namespace lapack_threads {
namespace {

constexpr double kBufferBytes = 130.0 * (1 << 20);
// A new thread may get a malloc arena of its own from the C library: 64 MB
// of address space reserved (not data until used).
constexpr double kArenaBytes = 64.0 * (1 << 20);
constexpr double kMargin = 16.0 * (1 << 20);

// Buffers the library holds beyond the one of the load: the most threads it
// was told about or that called it side by side.
std::atomic<int> g_buffers{0};

void library_mapped(int buffers) {
    int now = g_buffers.load(std::memory_order_relaxed);
    while (buffers > now && !g_buffers.compare_exchange_weak(now, buffers, std::memory_order_relaxed)) {
    }
}

// What the process may still map, the smaller of what RLIMIT_AS leaves of
// the address space and RLIMIT_DATA of the data (bytes); HUGE_VAL without
// limits.
double mapping_room() {
#  if defined(__linux__)
    rlimit as{}, data{};
    const bool as_limited = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
    const bool data_limited = getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
    if (!as_limited && !data_limited) return HUGE_VAL;
    long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data_pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld %ld %ld %ld %ld", &size, &resident, &shared, &text, &lib, &data_pages) !=
            6)
            size = data_pages = 0;
        std::fclose(f);
    }
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    double room = HUGE_VAL;
    if (as_limited)
        room = std::min(room, static_cast<double>(as.rlim_cur) - static_cast<double>(size) * page);
    if (data_limited)
        room = std::min(room, static_cast<double>(data.rlim_cur) - static_cast<double>(data_pages) * page);
    return std::max(room, 0.0);
#  else
    return HUGE_VAL;
#  endif
}

// New mappings of a call whose library holds `buffers` buffers beyond the
// load's, with `threads` threads of stack `stack` started for it.
double new_bytes(int buffers, int threads, double stack) {
    const int fresh = std::max(0, buffers - g_buffers.load(std::memory_order_relaxed));
    return fresh * kBufferBytes + threads * (stack + kArenaBytes);
}

// The most of `want` threads whose new mappings fit in half of what is
// left (at least 1): the buffers stay mapped after the call, and each of
// the other two eigen plug-ins, with a library of its own, must still find
// room for its first buffer.
template <class Need>
int most_that_fit(int want, Need need) {
    const double room = mapping_room();
    if (room == HUGE_VAL) return std::max(1, want);
    int k = std::max(1, want);
    while (k > 1 && need(k) + kMargin > room / 2) --k;
    return k;
}

// The default stack of a thread started without attributes (blockSpectrum's
// workers): RLIMIT_STACK's size unless that is unlimited.
double default_stack_bytes() {
    std::size_t size = std::size_t{8} << 20;
#  if defined(__linux__)
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
#  endif
    return static_cast<double>(size);
}

}  // namespace
}  // namespace lapack_threads

// The buffer the library maps when it loads (for its first thread, in its
// constructor, before any gateway can look at the limits): where it cannot
// be mapped, the library would retry forever inside the host's loading of
// the plug-in. The library's own mapping calls come here (it is linked into
// the plug-in, and these definitions bind its references; nothing outside
// the plug-in sees them): a failed anonymous mapping of a buffer's size
// before any call has started is answered with a stand-in page instead, and
// the plug-in then refuses every call through its memory guard
// (library_bytes is more than any memory), so that the library never uses
// it; clearing the plug-in and loading it again with more room mends it.
// Not under the sanitizers, whose runtimes define these calls themselves.
#  if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#    define SPECTRUM_SANITIZED 1
#  elif defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#      define SPECTRUM_SANITIZED 1
#    endif
#  endif
#  if defined(__linux__) && !defined(SPECTRUM_SANITIZED)
#    define SPECTRUM_LOAD_BUFFER_GUARD 1
#  endif
namespace {
std::atomic<bool> g_calls_started{false};
std::atomic<bool> g_without_buffer{false};
}  // namespace
#  if defined(SPECTRUM_LOAD_BUFFER_GUARD)
namespace {
alignas(4096) unsigned char g_stand_in_page[4096];
}  // namespace
extern "C" void* mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system call returns the address as an integer
    void* p = reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
    if (p != MAP_FAILED || (flags & MAP_ANONYMOUS) == 0 || length < (std::size_t{64} << 20) ||
        g_calls_started.load(std::memory_order_relaxed))
        return p;
    g_without_buffer.store(true, std::memory_order_relaxed);
    return g_stand_in_page;
}
extern "C" int munmap(void* addr, std::size_t length) noexcept {
    if (addr == g_stand_in_page) return 0;
    return static_cast<int>(syscall(SYS_munmap, addr, length));
}
#  endif

namespace lapack_threads {

namespace {
int team_fits(int threads) {
    return most_that_fit(threads,
                         [](int k) { return new_bytes(k, k - 1, static_cast<double>(kMemberStack)); });
}
}  // namespace

std::uint64_t library_bytes(int threads) {
    g_calls_started.store(true, std::memory_order_relaxed);
    if (g_without_buffer.load(std::memory_order_relaxed)) return UINT64_MAX;
    threads = std::max(1, std::min(threads, kMaxTeam));
    return static_cast<std::uint64_t>(new_bytes(threads, threads - 1, static_cast<double>(kMemberStack)));
}

int fit_address_space(int threads) {
    const double stack = default_stack_bytes();
    return most_that_fit(threads, [stack](int k) { return new_bytes(k, k - 1, stack); });
}

}  // namespace lapack_threads

namespace lapack_threads {

Scope::Scope(int threads, lapack_int order, bool follow_load) {
    g_calls_started.store(true, std::memory_order_relaxed);
    const int asked = threads;
    threads = team_fits(std::max(1, std::min(threads, kMaxTeam)));
    if (threads > 1) {
        std::lock_guard<std::mutex> master(g_team.master());
        g_team.in_scope = true;
        threads = g_team.grow(threads);
    }
    threads_ = threads;
    // The team first, then the library is told the count the team got, by
    // both ways a release may read it.
    omp_set_num_threads(threads);
    openblas_set_num_threads(threads);
    const char* follow = std::getenv("MEXTOOLBOX_LAPACK_FOLLOW");
    if (follow_load && threads > 1 && !(follow && std::strcmp(follow, "0") == 0)) {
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
    // Now mapped: the buffers of the threads beyond the load's, and from
    // order 3 on (measured in each release) the caller's.
    library_mapped(threads - 1 + (order >= 3 ? 1 : 0));
    if (std::getenv("MEXTOOLBOX_LAPACK_TRACE"))
        std::fprintf(stderr, "lapack threads: %d asked, %d run\n", asked, threads);
}

Scope::~Scope() {
    if (tl_follows && g_follow.fewest != g_follow.most && std::getenv("MEXTOOLBOX_LAPACK_TRACE"))
        std::fprintf(stderr, "lapack threads: followed the load, %d to %d (%d lowered for lagging members)\n",
                     g_follow.fewest, g_follow.most, g_follow.lowered);
    tl_follows = false;
    omp_set_num_threads(1);
    openblas_set_num_threads(1);
    if (threads_ > 1) {
        std::lock_guard<std::mutex> master(g_team.master());
        g_team.stop();
        g_team.in_scope = false;
    }
}

// Side-by-side callers: each that made a call of order 3 or more holds a
// buffer of its own, recorded when the last of them ends.
namespace {
thread_local bool tl_mapped = false;
std::atomic<int> g_side_by_side{0}, g_side_mapped{0};
}  // namespace
SerialHere::SerialHere() {
    g_calls_started.store(true, std::memory_order_relaxed);
    if (tl_serial++ == 0) g_side_by_side.fetch_add(1, std::memory_order_relaxed);
}
SerialHere::~SerialHere() {
    if (--tl_serial != 0) return;
    if (tl_mapped) g_side_mapped.fetch_add(1, std::memory_order_relaxed);
    tl_mapped = false;
    if (g_side_by_side.fetch_sub(1, std::memory_order_acq_rel) == 1)
        library_mapped(g_side_mapped.exchange(0, std::memory_order_relaxed));
}
void SerialHere::called(lapack_int n) {
    if (n >= 3) tl_mapped = true;
}

}  // namespace lapack_threads

#else  // another LAPACK: it keeps its own threading

namespace lapack_threads {
std::uint64_t library_bytes(int /*threads*/) { return 0; }
int fit_address_space(int threads) { return threads < 1 ? 1 : threads; }
Scope::Scope(int threads, lapack_int /*order*/, bool /*follow_load*/) : threads_(threads < 1 ? 1 : threads) {}
Scope::~Scope() = default;
SerialHere::SerialHere() = default;
SerialHere::~SerialHere() = default;
void SerialHere::called(lapack_int /*n*/) {}
}  // namespace lapack_threads

#endif
