// The count rule: how many threads a solver call of each kind and order gets
// (for_order, for_blocks, choose), and, while a Scope that follows the load
// lives, the count handed to the library during the call (the run queue and
// the regions' lag). count_rule.cpp holds the rule and the measurements
// behind it; the team's members, the OpenMP entry points and the readings of
// the machine are not its own.
#ifndef SPECTRUM_THREADS_COUNT_RULE_H
#define SPECTRUM_THREADS_COUNT_RULE_H

#include "lapack_threads.h"

namespace lapack_threads {

// Threads for one solver call of order n on machine m (pure). At least 1;
// never above m.cap when that is set, never above m.cores, and above m.idle
// only when forced.
int for_order(Solver s, lapack_int n, const Machine& m);

#if defined(SPECTRUM_OPENBLAS)

struct Lag;

// Following the load, for the thread of the Scope that does (the entry
// points and the Scope call these; count_rule.cpp says what they do).
// start_following: the Scope's team of `threads` now follows the load on
// this thread; stop_following ends it (and traces what it did).
void start_following(int threads);
void stop_following();
// Whether this thread's Scope follows the load.
bool following();
// The library asks for its count: the nthreads value, set again from the
// load (at most every 2 ms).
void follow_load();
// A count handed out (omp_get_max_threads) or set (omp_set_num_threads)
// on this thread since its last region.
void handed(int count);
// A region opens on this thread: its members when opened without a count
// (`asked` 0; else `asked` is the count and returned as it is), and the
// record of what was handed starts again.
int region_members(int asked);
// Where the caller adds the time of its share and its wait in each region
// (nullptr when not following).
Lag* region_lag();

#endif

}  // namespace lapack_threads

#endif
