// The memory guard: a gateway whose outputs or scratch follow from numbers
// in its arguments (a count, an order, a block size) adds up their bytes and
// asks here, after its other checks and before it creates anything, whether
// the process can still obtain them. A call that cannot fit ends with the
// host's error instead of being killed by the system halfway through.
//
// What the process can obtain now is the smallest of:
//   Linux    MemAvailable of /proc/meminfo; RLIMIT_AS less the address space
//            in use and RLIMIT_DATA less the data in use (/proc/self/statm);
//            for the memory cgroup of the process and each of its ancestors
//            (v2, and v1 where mounted) that sets a limit at the time of the
//            reading, its limit less its usage, the inactive file cache
//            (which the kernel reclaims first) not counted as used
//   Windows  GlobalMemoryStatusEx: physical memory available and the
//            process's free virtual address space
//   macOS    free and inactive pages of host_statistics64
// In the stand-in host, standin::setAvailableMemory replaces the reading
// (through the process environment, so that a plug-in imports nothing from
// the stand-in's libraries that a real host lacks).
//
// Margin. The guard counts what the call itself creates: each output, each
// scratch array, and in Octave each output a second time, because Octave 7
// copies every output of a plug-in into an array of its own when the call
// returns (measured: listSubsets(2^27, 1), a 1.07 GB output, peaks at
// 2.14 GB above the session; fullSpectrum of a 4000 x 4000 matrix peaks
// 511 MB above the session holding the matrix, and the count below is
// 512 MB). Inputs are not copied (matrixMagnitude of that matrix: no peak).
// The measured peaks were within 1% of the count, so no margin is added
// beyond it: a call that fits in what is available runs, and one that does
// not is refused.
//
// Cost: a reading on Linux reads /proc/meminfo, and /proc/self/statm under
// a process limit, each cgroup level's limit file and the other files of
// each level that sets a limit (docs/performance.md gives the figures).
#ifndef MEMORY_GUARD_H
#define MEMORY_GUARD_H

#include "mexapi.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#elif defined(__APPLE__)
#  include <unistd.h>
// The Mach host interface (<mach/mach.h>), declared here as the system
// defines it, so that the plug-ins build without Apple's SDK.
extern "C" {
unsigned int mach_host_self(void);
int host_statistics64(unsigned int host, int flavor, int* info, unsigned int* count);
int mach_port_deallocate(unsigned int task, unsigned int name);
extern unsigned int mach_task_self_;
}
#elif defined(__linux__)
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <unistd.h>
#endif

namespace mexapi {

constexpr std::uint64_t kUnknownMemory = UINT64_MAX;

// How many times the host holds an output's bytes at the end of a call.
#if defined(MEXAPI_HOST_OCTAVE)
constexpr std::uint64_t kOutputCopies = 2;
#else
constexpr std::uint64_t kOutputCopies = 1;
#endif

// The bytes a call will create, added up with saturation: the counts come
// from the caller's numbers and may exceed any machine.
class MemoryNeed {
public:
    // An output of `count` elements of `size` bytes.
    MemoryNeed& output(std::uint64_t count, std::uint64_t size) {
        return add(times(times(count, size), kOutputCopies));
    }
    // Scratch of `count` elements of `size` bytes.
    MemoryNeed& scratch(std::uint64_t count, std::uint64_t size) { return add(times(count, size)); }
    std::uint64_t bytes() const { return bytes_; }

    static std::uint64_t times(std::uint64_t a, std::uint64_t b) {
        return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
    }

private:
    MemoryNeed& add(std::uint64_t b) {
        bytes_ = b > UINT64_MAX - bytes_ ? UINT64_MAX : bytes_ + b;
        return *this;
    }
    std::uint64_t bytes_ = 0;
};

namespace memory_detail {

#if defined(MEXAPI_HOST_STANDIN)
// The stand-in's simulated figure (host/standin/host.h), if one is set.
constexpr const char* kSimulatedVariable = "STANDIN_AVAILABLE_MEMORY";
inline bool simulated(std::uint64_t& bytes) {
    const char* text = std::getenv(kSimulatedVariable);
    if (!text || !*text) return false;
    bytes = std::strtoull(text, nullptr, 10);
    return true;
}
#endif

inline void lower(std::uint64_t& available, std::uint64_t candidate) {
    if (candidate < available) available = candidate;
}

#if defined(__linux__)
// The whole of a small file (at most size - 1 bytes), or false.
inline bool readFile(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t used = 0;
    while (used + 1 < size) {
        const ssize_t got = ::read(fd, buffer + used, size - 1 - used);
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    buffer[used] = '\0';
    return used > 0;
}

// The number after `key` (which ends in its separator) in a "key value"
// listing, or false.
inline bool field(const char* text, const char* key, std::uint64_t& value) {
    const std::size_t length = std::strlen(key);
    for (const char* p = text; p && *p; p = std::strchr(p, '\n'), p = p ? p + 1 : p) {
        if (std::strncmp(p, key, length) == 0) {
            value = std::strtoull(p + length, nullptr, 10);
            return true;
        }
    }
    return false;
}

// One number in a file ("max" counts as no limit), or false.
inline bool number(const char* path, std::uint64_t& value) {
    char text[64];
    if (!readFile(path, text, sizeof text) || std::strncmp(text, "max", 3) == 0) return false;
    value = std::strtoull(text, nullptr, 10);
    return true;
}

// The memory cgroups of the process: its own and each ancestor's directory,
// for the v2 hierarchy and the v1 memory controller, found once (a process
// seldom moves: a move to another cgroup is not seen). A reading reads the
// levels that set a limit; at most a second after the last look at every
// level it looks at every level again (one limit file each, about 10 us on
// a loaded machine), so that a limit set on a running session (MemoryMax,
// memory.limit_in_bytes), also on a level that had none or no memory
// controller yet, counts within a second.
struct CgroupLevels {
    struct Entry {
        char dir[512];
        bool v2;
    };
    static constexpr int kMax = 16;
    Entry entries[kMax];
    int count = 0;
};

inline const char* limitFile(bool v2) { return v2 ? "memory.max" : "memory.limit_in_bytes"; }

// v1 reports "no limit" as a huge number near 2^63, v2 as "max".
inline bool limitAt(const char* dir, bool v2, std::uint64_t& limit) {
    char file[600];
    std::snprintf(file, sizeof file, "%s/%s", dir, limitFile(v2));
    return number(file, limit) && limit < (std::uint64_t{1} << 62);
}

// Every existing directory from root + path up to, but without, the root
// of the hierarchy, whose memory cannot be limited.
inline void addLevels(CgroupLevels& found, const char* root, const char* path, bool v2) {
    char dir[512];
    if (std::snprintf(dir, sizeof dir, "%s%s", root, path) >= static_cast<int>(sizeof dir)) return;
    const std::size_t rootLength = std::strlen(root);
    for (;;) {
        if (std::strlen(dir) <= rootLength + 1) break;
        if (found.count < CgroupLevels::kMax && ::access(dir, F_OK) == 0) {
            std::memcpy(found.entries[found.count].dir, dir, sizeof dir);
            found.entries[found.count].v2 = v2;
            ++found.count;
        }
        char* slash = std::strrchr(dir, '/');
        if (!slash || static_cast<std::size_t>(slash - dir) < rootLength) break;
        *slash = '\0';
    }
}

// From /proc/self/cgroup: "0::<path>" (v2), "<n>:memory:<path>" or
// "<n>:...,memory,...:<path>" (v1).
inline CgroupLevels findCgroupLevels() {
    CgroupLevels found;
    char text[8192];
    if (!readFile("/proc/self/cgroup", text, sizeof text)) return found;
    for (char* line = text; line && *line;) {
        char* end = std::strchr(line, '\n');
        if (end) *end = '\0';
        char* first = std::strchr(line, ':');
        char* second = first ? std::strchr(first + 1, ':') : nullptr;
        if (second) {
            *second = '\0';
            const char* controllers = first + 1;
            const char* path = second + 1;
            if (*controllers == '\0') {
                addLevels(found, "/sys/fs/cgroup", path, true);
                addLevels(found, "/sys/fs/cgroup/unified", path, true);
            } else {
                bool memory = false;
                for (const char* c = controllers; c; c = std::strchr(c, ','), c = c ? c + 1 : c)
                    if (std::strncmp(c, "memory", 6) == 0 && (c[6] == ',' || c[6] == '\0')) memory = true;
                if (memory) addLevels(found, "/sys/fs/cgroup/memory", path, false);
            }
        }
        line = end ? end + 1 : nullptr;
    }
    return found;
}

// Limit less usage of one cgroup, if it sets a limit now (then true); the
// inactive file cache, which the kernel reclaims first, does not count as
// used.
inline bool cgroupHeadroom(const CgroupLevels::Entry& cgroup, std::uint64_t& available) {
    char file[600], stat[8192];
    std::uint64_t limit = 0, usage = 0, inactive = 0;
    if (!limitAt(cgroup.dir, cgroup.v2, limit)) return false;
    std::snprintf(file, sizeof file, "%s/%s", cgroup.dir,
                  cgroup.v2 ? "memory.current" : "memory.usage_in_bytes");
    if (!number(file, usage)) return true;
    std::snprintf(file, sizeof file, "%s/memory.stat", cgroup.dir);
    if (readFile(file, stat, sizeof stat))
        field(stat, cgroup.v2 ? "inactive_file " : "total_inactive_file ", inactive);
    const std::uint64_t used = usage > inactive ? usage - inactive : 0;
    lower(available, limit > used ? limit - used : 0);
    return true;
}

// The headroom of every level, or (all false) of the levels marked in
// `limited`; `limited` then says which levels set a limit.
inline void cgroupsAvailable(const CgroupLevels& levels, bool all, bool* limited, std::uint64_t& available) {
    for (int i = 0; i < levels.count; ++i)
        if (all || limited[i]) limited[i] = cgroupHeadroom(levels.entries[i], available);
}
inline void cgroupsAvailable(const CgroupLevels& levels, std::uint64_t& available) {
    bool limited[CgroupLevels::kMax] = {};
    cgroupsAvailable(levels, true, limited, available);
}

inline void linuxAvailable(std::uint64_t& available) {
    char text[8192];
    std::uint64_t kb = 0;
    if (readFile("/proc/meminfo", text, sizeof text) && field(text, "MemAvailable:", kb))
        lower(available, MemoryNeed::times(kb, 1024));

    rlimit as{}, data{};
    const bool limitAs = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
    const bool limitData = getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
    if (limitAs || limitData) {
        // statm: size resident shared text lib data dirty, in pages.
        unsigned long long pages[6] = {};
        if (readFile("/proc/self/statm", text, sizeof text) &&
            std::sscanf(text, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2], &pages[3],
                        &pages[4], &pages[5]) == 6) {
            const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
            const std::uint64_t size = pages[0] * page, inData = pages[5] * page;
            if (limitAs) lower(available, as.rlim_cur > size ? as.rlim_cur - size : 0);
            if (limitData) lower(available, data.rlim_cur > inData ? data.rlim_cur - inData : 0);
        }
    }

    using clock = std::chrono::steady_clock;
    static const CgroupLevels levels = findCgroupLevels();
    static bool limited[CgroupLevels::kMax] = {};
    static clock::time_point lastLook{};  // the clock's epoch: never looked yet
    const clock::time_point now = clock::now();
    const bool all = lastLook == clock::time_point{} || now - lastLook >= std::chrono::seconds(1);
    if (all) lastLook = now;
    cgroupsAvailable(levels, all, limited, available);
}
#endif

}  // namespace memory_detail

// Bytes the process can obtain now; kUnknownMemory when nothing says.
inline std::uint64_t availableMemory() {
#if defined(MEXAPI_HOST_STANDIN)
    std::uint64_t simulated = 0;
    if (memory_detail::simulated(simulated)) return simulated;
#endif
    std::uint64_t available = kUnknownMemory;
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        memory_detail::lower(available, status.ullAvailPhys);
        memory_detail::lower(available, status.ullAvailVirtual);
    }
#elif defined(__APPLE__)
    // HOST_VM_INFO64 (4) fills a vm_statistics64: free_count, active_count,
    // inactive_count, ... (38 32-bit words).
    alignas(8) int info[38] = {};
    unsigned int count = 38;
    const unsigned int host = mach_host_self();
    if (host_statistics64(host, 4, info, &count) == 0 && count >= 3) {
        const std::uint64_t pages = static_cast<std::uint64_t>(static_cast<unsigned int>(info[0])) +
                                    static_cast<unsigned int>(info[2]);
        memory_detail::lower(available,
                             MemoryNeed::times(pages, static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE))));
    }
    mach_port_deallocate(mach_task_self_, host);
#elif defined(__linux__)
    memory_detail::linuxAvailable(available);
#endif
    return available;
}

// "17.2 GB" and the like, into `text`.
inline void formatBytes(std::uint64_t bytes, char* text, std::size_t size) {
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes == UINT64_MAX) {
        std::snprintf(text, size, "more than 18.4 EB");
        return;
    }
    if (bytes < 1000) {
        std::snprintf(text, size, "%llu bytes", static_cast<unsigned long long>(bytes));
        return;
    }
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    while (value >= 999.95 && unit < 5) {
        value /= 1000.0;
        ++unit;
    }
    std::snprintf(text, size, "%.1f %s", value, units[unit]);
}

// Ends the call with the host's error, under `identifier`, when the call's
// need exceeds what is available now:
// "<prefix>: the call needs 17.2 GB of memory but only 3.1 GB is available."
// (without a prefix: "The call needs ..."; the hosts name the function).
// The message lives on the stack: a host may leave by longjmp.
//
// A small need is answered from a recent reading: one younger than 10 ms
// answers a need of at most a sixteenth of it without reading again. A
// process fills memory at some GB/s, so within 10 ms it takes at most some
// tens of MB, far less than the fifteen sixteenths left; a reading costs
// about 15 us, several times a small call (docs/performance.md).
// Whether `need` fits in what the process can obtain now, which goes to
// `available` where it was read (a reading of the last 10 ms serves needs
// of at most a 16th of it).
inline bool memoryCovers(const MemoryNeed& need, std::uint64_t& available) {
    using clock = std::chrono::steady_clock;
    static std::uint64_t lastReading = 0;
    static clock::time_point lastTime;
#if defined(MEXAPI_HOST_STANDIN)
    if (memory_detail::simulated(available)) return need.bytes() <= available;
#endif
    const clock::time_point now = clock::now();
    if (lastReading != 0 && now - lastTime < std::chrono::milliseconds(10) && need.bytes() <= lastReading / 16) {
        available = lastReading;
        return true;
    }
    available = availableMemory();
    lastReading = available;
    lastTime = now;
    return need.bytes() <= available;
}
inline bool memoryCovers(const MemoryNeed& need) {
    std::uint64_t available = 0;
    return memoryCovers(need, available);
}

inline void requireMemory(const MemoryNeed& need, const char* identifier, const char* prefix) {
    std::uint64_t available = 0;
    if (memoryCovers(need, available)) return;
    char needed[32], have[32], message[160];
    formatBytes(need.bytes(), needed, sizeof needed);
    formatBytes(available, have, sizeof have);
    if (prefix)
        std::snprintf(message, sizeof message, "%s: the call needs %s of memory but only %s is available.",
                      prefix, needed, have);
    else
        std::snprintf(message, sizeof message, "The call needs %s of memory but only %s is available.",
                      needed, have);
    mexErrMsgIdAndTxt(identifier, message);
    std::abort();  // not reached: Octave's declaration lacks [[noreturn]]
}

}  // namespace mexapi

#endif
