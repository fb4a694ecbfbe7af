// libmx of the stand-in host: the state behind the accounting (account.h).
#include "account.h"

#include <limits>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace libmx {

// A function-local static is built on first use, so static initialisers may already call this.
Account& account() {
    static Account a;
    return a;
}

Interrupt& interruptState() {
    static Interrupt i;
    return i;
}

namespace {

std::size_t physicalMemory() {
#if defined(_WIN32)
    MEMORYSTATUSEX s;
    s.dwLength = sizeof(s);
    GlobalMemoryStatusEx(&s);
    return static_cast<std::size_t>(s.ullTotalPhys);
#else
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // A failed sysconf returns -1; the result is then the largest size_t, which refuses no size.
    return pages > 0 && size > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(size)
                                 : std::numeric_limits<std::size_t>::max();
#endif
}

}  // namespace

std::size_t limit() {
    Account& a = account();
    // Zero means not yet set: the machine is asked once, and again after setAllocationLimit(0).
    if (a.limit == 0) a.limit = physicalMemory();
    return a.limit;
}

}  // namespace libmx
