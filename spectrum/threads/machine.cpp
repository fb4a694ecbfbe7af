// What the machine says: the affinity mask, the processors online, the
// cgroup's CPU quota (v1 and v2, nested cgroups, where each hierarchy is
// mounted), the run queue, the user's thread settings, the address-space and
// data limits, the default stack and the process's threads; and sample(), the
// Machine the count rule decides on. Readings only: the rule's thresholds
// (count_rule.cpp), the team (team.cpp) and what the library maps
// (library_memory.cpp) are not decided here.
#include "machine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#  include <dirent.h>
#  include <pthread.h>
#  include <sched.h>
#  include <sys/resource.h>
#  include <unistd.h>
#endif

namespace lapack_threads {

// OMP_NUM_THREADS may be a list such as "4,2": its first entry bounds the
// outer level, the only one there is here.
int env_count(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (end == v || errno != 0 || n < 1) return 0;
    return n > 1024 ? 1024 : static_cast<int>(n);
}

namespace {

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

}  // namespace

int online_cpus(int cores) {
#if defined(__linux__)
    const long c = sysconf(_SC_NPROCESSORS_ONLN);
    if (c > cores) return static_cast<int>(c);
#endif
    return cores;
}

int idle_cores(int others, int cores, int online) {
    const double busy = static_cast<double>(others) * cores / std::max(online, cores);
    return std::max(1, cores - static_cast<int>(std::lround(busy)));
}

namespace {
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

double mapping_room() {
#if defined(__linux__)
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
#else
    return HUGE_VAL;
#endif
}

double default_stack_bytes() {
    std::size_t size = std::size_t{8} << 20;
#if defined(__linux__)
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
#endif
    return static_cast<double>(size);
}

}  // namespace lapack_threads
