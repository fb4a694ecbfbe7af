// How many threads convert the matrix into a network: none beside the
// caller for small matrices, where starting a thread costs more than its
// share; otherwise one per 2^17 stored entries, at most 8 (the conversion is
// bound by memory traffic, and more did not pay: docs/performance.md; a
// random graph of 10^6 entries converted at 7.7-8.9 ns an entry on 7
// threads against 9.9-16 on the 3 that one per 2^18 gave), never
// more than the cores the process may use (its affinity mask, within its CPU
// quota) that other work leaves idle (the run queue, read as the eigen
// plug-ins read it), and never more than OMP_NUM_THREADS where that is set.
// MEXTOOLBOX_FLOW_THREADS forces a count (benchmarks, tests).
#ifndef FLOW_CONVERSION_THREADS_H
#define FLOW_CONVERSION_THREADS_H

#include <cstdint>

namespace flow {

constexpr std::uint64_t entries_per_thread = std::uint64_t(1) << 17;
constexpr int most_conversion_threads = 8;

// The count for `entries` stored entries on a machine with `idle` cores free
// for this call (at least 1), or `forced` threads when that is set (> 0).
inline int conversion_threads_for(std::uint64_t entries, int idle, int forced) {
    if (forced > 0) return forced < 64 ? forced : 64;
    const std::uint64_t want = entries / entries_per_thread;
    int k = want >= static_cast<std::uint64_t>(most_conversion_threads) ? most_conversion_threads
                                                                        : static_cast<int>(want);
    if (k > idle) k = idle;
    return k < 1 ? 1 : k;
}

// The count on this machine now.
int conversion_threads(std::uint64_t entries);

}  // namespace flow

#endif
