// Large matrices the solvers sweep many times are better held in huge pages.
#ifndef SPECTRUM_HUGE_PAGES_H
#define SPECTRUM_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#  include <sys/mman.h>
#  include <sys/syscall.h>
#  include <unistd.h>
#endif

namespace spectrum {

// Asks the kernel to back the 2 MB pages lying wholly inside [p, p + bytes)
// with huge pages when they are first touched (Linux's transparent huge
// pages in their default "madvise" mode; a hint that changes no content and
// may be ignored). The reduction to tridiagonal form reads the whole matrix
// once per column: with 4 KB pages most of those reads miss the address
// translation cache, and at n = 3000 dsytrd took 1.3-1.4x as long as on
// huge pages (numpy asks for them for its large arrays, hence part of the
// gap to it). Call it before the memory is first written; nothing happens
// below a few huge pages, or on other systems.
inline void prefer_huge_pages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t huge = std::size_t{1} << 21;
    if (!p || bytes < 4 * huge) return;
    const std::size_t skip = (huge - reinterpret_cast<std::uintptr_t>(p) % huge) % huge;
    const std::size_t length = (bytes - skip) & ~(huge - 1);
    if (length > 0) madvise(static_cast<char*>(p) + skip, length, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Zero-filled scratch of `bytes` bytes straight from the system, asked to be
// on huge pages before anything touches it (Linux; nullptr elsewhere, or
// when the mapping fails: the caller then takes the host's zero-filled
// scratch instead). The kernel zero-fills each page when it is first
// touched, so the memory needs no zero-fill pass of ours, and its first
// touch (the copy of A, the solver) finds huge pages. The host's mxCalloc
// zero-fills in its own pass, on 4 KB pages, before prefer_huge_pages could
// ask for anything (Octave 7.3: 61 ms at n = 4000, and dsyevx's reduction
// then ran on 4 KB pages, 1.2-1.3x as long). Not host memory: a gateway maps it after
// its last host call that can end the call, and releases it with
// unmap_fresh before it returns. The system calls are made directly, past
// the plug-in's own mmap (spectrum/threads/library_memory.cpp), which
// answers a failed large mapping before the first solver call with a
// stand-in page meant for the library's load-time buffer only.
inline void* map_fresh(std::size_t bytes) {
#if defined(__linux__) && defined(SYS_mmap)
    if (bytes == 0) return nullptr;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system call returns the address as an integer
    void* p = reinterpret_cast<void*>(
        syscall(SYS_mmap, nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (p == MAP_FAILED) return nullptr;
    prefer_huge_pages(p, bytes);
    return p;
#else
    (void)bytes;
    return nullptr;
#endif
}
inline void unmap_fresh(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(SYS_munmap)
    if (p) syscall(SYS_munmap, p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

// A gateway's scratch on fresh pages (map_fresh), or nullptr for the host's:
// the stand-in host gives only its own, since its tests compare every byte
// a call takes from it with what the memory guard counts.
inline void* fresh_scratch(std::size_t bytes) {
#if defined(MEXAPI_HOST_STANDIN)
    (void)bytes;
    return nullptr;
#else
    return map_fresh(bytes);
#endif
}

}  // namespace spectrum

#endif
