// Large matrices the solvers sweep many times are better held in huge pages.
#ifndef SPECTRUM_HUGE_PAGES_H
#define SPECTRUM_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#  include <sys/mman.h>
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

}  // namespace spectrum

#endif
