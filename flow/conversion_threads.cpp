#include "conversion_threads.h"

#include <cstdlib>
#include <thread>

#if defined(__linux__)
#  include <sched.h>
#endif

namespace flow {

int conversion_threads(std::uint64_t entries) {
    int forced = 0;
    if (const char* v = std::getenv("MEXTOOLBOX_FLOW_THREADS")) forced = std::atoi(v);
    if (forced <= 0 && entries < 2 * entries_per_thread) return 1;
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
    return conversion_threads_for(entries, cores > 0 ? cores : 1, forced);
}

}  // namespace flow
