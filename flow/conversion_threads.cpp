#include "conversion_threads.h"

// The eigen plug-ins' reading of the machine (affinity mask, CPU quota, run
// queue, the user's settings), compiled into this plug-in as well: each
// plug-in is a library of its own, and a call of either takes no cores that
// other work holds. Its source is included, not listed in the table of
// plug-ins, so that the two rooms' builds never compile one file twice.
#include "../spectrum/threads/machine.cpp"  // NOLINT(bugprone-suspicious-include)

namespace flow {

int conversion_threads(std::uint64_t entries) {
    const int forced = lapack_threads::env_count("MEXTOOLBOX_FLOW_THREADS");
    if (forced <= 0 && entries < 2 * entries_per_thread) return 1;
    // The idle cores (read only where threads are considered), within the
    // affinity mask and the CPU quota, and OMP_NUM_THREADS as an upper bound.
    const lapack_threads::Machine m = lapack_threads::sample(forced <= 0);
    const int cap = lapack_threads::env_count("OMP_NUM_THREADS");
    const int idle = cap > 0 && cap < m.idle ? cap : m.idle;
    return conversion_threads_for(entries, idle, forced);
}

}  // namespace flow
