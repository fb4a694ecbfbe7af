// What the machine says, as the count rule and the library's memory read it:
// the affinity mask, the processors online, the cgroup's CPU quota, the run
// queue, the user's thread settings, the process's limits and its threads.
// Readings only (machine.cpp): nothing here decides a count or starts a
// thread.
#ifndef SPECTRUM_THREADS_MACHINE_H
#define SPECTRUM_THREADS_MACHINE_H

#include "lapack_threads.h"

#include <string>

namespace lapack_threads {

// A positive integer at the start of the variable's value; 0 when unset or
// not a positive integer (at most 1024).
int env_count(const char* name);

// The processors' worth of CPU time the quota of this process's cgroup
// grants (cgroup v2's cpu.max, v1's cpu.cfs_quota_us over cpu.cfs_period_us;
// the least along the path up to the hierarchy's root), rounded down and at
// least 1; 0 without a quota or where it cannot be read. `root` is put before
// each file's path (tests build a tree of their own).
int quota_cores(const std::string& root = "");

// Threads of this process now (Linux: entries of /proc/self/task; 0 where
// that cannot be read). For tests and benchmarks.
int process_threads();

// Tasks runnable now, machine-wide, this thread included (Linux: the fourth
// field of /proc/loadavg; -1 where it cannot be read), as the rule and a
// team that follows the load read it. Tests hand in a reader of their own
// (nullptr restores the system's).
int run_queue();
void read_run_queue_with(int (*reader)());

// The processors online (at least `cores`, the affinity mask's).
int online_cpus(int cores);

// Of `cores`, those not taken by `others` runnable tasks of other work, which
// the run queue counts machine-wide: scaled to the share of the `online`
// processors this process may use. At least 1.
int idle_cores(int others, int cores, int online);

// What the process may still map, the smaller of what RLIMIT_AS leaves of
// the address space and RLIMIT_DATA of the data (bytes); HUGE_VAL without
// limits.
double mapping_room();

// The default stack of a thread started without attributes (blockSpectrum's
// workers): RLIMIT_STACK's size unless that is unlimited.
double default_stack_bytes();

}  // namespace lapack_threads

#endif
