// The library's memory: the buffer it maps for each thread it is told about
// or that calls it, kept until the plug-in unloads; the members' stacks; the
// room RLIMIT_AS and RLIMIT_DATA leave for both (library_bytes, the memory
// guard's share, fit_address_space and a Scope's team_fits); the side-by-side
// callers' buffers (SerialHere); and the interposed mmap/munmap that answer a
// failed load-time buffer. Bytes only: the limits are read by machine.cpp,
// and the team is started and sized elsewhere (team.cpp, count_rule.cpp).
#include "library_memory.h"

#if defined(SPECTRUM_OPENBLAS)

#include "machine.h"
#include "team.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#if defined(__linux__)
#  include <sys/mman.h>
#  include <sys/syscall.h>
#  include <unistd.h>
#endif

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

}  // namespace

void library_mapped(int buffers) {
    int now = g_buffers.load(std::memory_order_relaxed);
    while (buffers > now && !g_buffers.compare_exchange_weak(now, buffers, std::memory_order_relaxed)) {
    }
}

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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define SPECTRUM_SANITIZED 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#    define SPECTRUM_SANITIZED 1
#  endif
#endif
#if defined(__linux__) && !defined(SPECTRUM_SANITIZED)
#  define SPECTRUM_LOAD_BUFFER_GUARD 1
#endif
namespace {
std::atomic<bool> g_calls_started{false};
std::atomic<bool> g_without_buffer{false};
}  // namespace
#if defined(SPECTRUM_LOAD_BUFFER_GUARD)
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
#endif

namespace lapack_threads {

void calls_started() { g_calls_started.store(true, std::memory_order_relaxed); }

int team_fits(int threads) {
    return most_that_fit(threads,
                         [](int k) { return new_bytes(k, k - 1, static_cast<double>(kMemberStack)); });
}

std::uint64_t library_bytes(int threads) {
    calls_started();
    if (g_without_buffer.load(std::memory_order_relaxed)) return UINT64_MAX;
    threads = std::max(1, std::min(threads, kMaxTeam));
    return static_cast<std::uint64_t>(new_bytes(threads, threads - 1, static_cast<double>(kMemberStack)));
}

int fit_address_space(int threads) {
    const double stack = default_stack_bytes();
    return most_that_fit(threads, [stack](int k) { return new_bytes(k, k - 1, stack); });
}

// Side-by-side callers: each that made a call of order 3 or more holds a
// buffer of its own, recorded when the last of them ends.
namespace {
thread_local bool tl_mapped = false;
std::atomic<int> g_side_by_side{0}, g_side_mapped{0};
}  // namespace
SerialHere::SerialHere() {
    calls_started();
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
void calls_started() {}
std::uint64_t library_bytes(int /*threads*/) { return 0; }
int fit_address_space(int threads) { return threads < 1 ? 1 : threads; }
SerialHere::SerialHere() = default;
SerialHere::~SerialHere() = default;
void SerialHere::called(lapack_int /*n*/) {}
}  // namespace lapack_threads

#endif
