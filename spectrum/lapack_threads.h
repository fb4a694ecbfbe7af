// How many threads the eigen kernels give LAPACK, and the threads themselves.
//
// The library (OpenBLAS's OpenMP build, linked statically into each plug-in)
// runs its parallel regions on a small team of our own (lapack_threads.cpp),
// never on a library-wide pool: the team's threads exist only while a call
// that chose more than one thread runs, so nothing runs, waits or has to be
// joined between calls, when the plug-in is cleared, or when the host exits.
// Where thread creation fails (RLIMIT_NPROC, address-space limits) the call
// runs with the threads it got, down to one.
#ifndef SPECTRUM_LAPACK_THREADS_H
#define SPECTRUM_LAPACK_THREADS_H

#include "lapack64.h"

#include <cstddef>

namespace lapack_threads {

// What the rule looks at, read once per call.
struct Machine {
    int cores = 1;   // cores this process may run on (its affinity mask)
    int idle = 1;    // of those, how many are not busy with other work now
    int cap = 0;     // the user's OPENBLAS_NUM_THREADS / OMP_NUM_THREADS; 0: none
    int forced = 0;  // MEXTOOLBOX_LAPACK_THREADS (benchmarks); 0: the rule decides
};

// The machine now: affinity mask, the user's settings and, with load, the
// run queue (else idle = cores).
Machine sample(bool load = true);

// The kind of solver call, for the size thresholds of the rule.
enum class Solver { dsyevd_vectors, dsyevd_values, dsyevx };

// Threads for one solver call of order n on machine m (pure; see the .cpp for
// the measurements behind it). At least 1; never above m.cap when that is
// set, never above m.cores, and above m.idle only when forced.
int for_order(Solver s, lapack_int n, const Machine& m);

// Worker threads for blockSpectrum's loop over `blocks` independent
// non-empty blocks, from their estimated single-thread time (see the .cpp).
// At least 1; never above `blocks`, m.cap or m.cores (4 m.cores when
// forced); unlike for_order, not bounded by m.idle.
int for_blocks(double estimated_seconds, std::size_t blocks, const Machine& m);

// for_order on the machine now; the run queue is only read when the order
// is large enough for threads to be considered at all.
int choose(Solver s, lapack_int n);

// Estimated single-thread seconds of one dsyevd call of order b.
double block_seconds(lapack_int b, char jobz);

// Runs the library with up to `threads` threads while it lives (the team is
// started here and stopped in the destructor). threads() is how many it got.
// Scopes do not nest; one exists at a time per process (gateway calls are
// sequential).
class Scope {
public:
    explicit Scope(int threads);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    int threads() const { return threads_; }

private:
    int threads_ = 1;
};

// The most of `threads` threads, each running solver calls of its own at the
// same time (blockSpectrum's workers), whose memory fits in the address
// space left under the process's limit (RLIMIT_AS): the library maps a large
// buffer per thread that calls it, keeps it for reuse, and retries a failed
// mapping forever. `threads` itself when there is no limit.
int fit_address_space(int threads);

// Marks the calling thread as one that runs solver calls side by side with
// others (blockSpectrum's workers): while it lives, the library runs every
// call from this thread on this thread alone.
class SerialHere {
public:
    SerialHere();
    ~SerialHere();
    SerialHere(const SerialHere&) = delete;
    SerialHere& operator=(const SerialHere&) = delete;
};

// Threads of this process now (Linux: entries of /proc/self/task; 0 where
// that cannot be read). For tests and benchmarks.
int process_threads();

}  // namespace lapack_threads

#endif
