// How many threads the eigen kernels give LAPACK, and the threads themselves:
// what a solver call asks for, and what a Scope gives it. The one header of
// this folder that the solvers and gateways include; the other headers here
// are the folder's own (and its tests').
//
// The library (OpenBLAS's OpenMP build, linked statically into each plug-in)
// runs its parallel regions on a small team of our own (omp_entry.cpp
// defines the OpenMP entry points it calls, team.cpp the team), never on a
// library-wide pool: the team's threads exist only while a call that chose
// more than one thread runs, so nothing runs, waits or has to be joined
// between calls, when the plug-in is cleared, or when the host exits. Where
// a thread cannot be started (RLIMIT_NPROC) or would not fit with the
// library's buffers under RLIMIT_AS or RLIMIT_DATA (library_memory.cpp), the
// call runs with fewer, down to one, and the library is told that count
// before it splits any work.
#ifndef SPECTRUM_THREADS_LAPACK_THREADS_H
#define SPECTRUM_THREADS_LAPACK_THREADS_H

#include "../lapack64.h"

#include <cstddef>
#include <cstdint>

namespace lapack_threads {

// What the rule looks at, read once per call.
struct Machine {
    int cores = 1;   // cores this process may run on (its affinity mask, within its CPU quota)
    int idle = 1;    // of those, how many are not busy with other work now
    int cap = 0;     // the user's OPENBLAS_NUM_THREADS / OMP_NUM_THREADS; 0: none
    int forced = 0;  // MEXTOOLBOX_LAPACK_THREADS (benchmarks); 0: the rule decides
};

// The machine now: affinity mask and CPU quota, the user's settings and,
// with load, the run queue (else idle = cores). (machine.cpp)
Machine sample(bool load = true);

// The kind of solver call, for the size thresholds of the rule.
enum class Solver { dsyevd_vectors, dsyevd_values, dsyevx };

// Threads for one solver call of order n on the machine now (count_rule.cpp);
// the run queue is only read when the order is large enough for threads to
// be considered at all. At least 1; never above the user's cap or the cores,
// and above the idle cores only when forced.
int choose(Solver s, lapack_int n);

// Worker threads for blockSpectrum's loop over `blocks` independent
// non-empty blocks, from their estimated single-thread time (count_rule.cpp).
// At least 1; never above `blocks`, m.cap or m.cores (4 m.cores when
// forced); unlike choose, not bounded by m.idle.
int for_blocks(double estimated_seconds, std::size_t blocks, const Machine& m);

// Estimated single-thread seconds of one dsyevd call of order b.
double block_seconds(lapack_int b, char jobz);

// Runs the library with up to `threads` threads while it lives (the team is
// started here and stopped in the destructor; each member has a stack of its
// own size, not RLIMIT_STACK's). threads() is how many it got: as many as
// could be started and fit, with the library's new buffers, in what
// RLIMIT_AS and RLIMIT_DATA leave. Scopes do not nest; one exists at a time
// per process (gateway calls are sequential). (team.cpp)
class Scope {
public:
    // `order`: the solver call's order (from 3 on, the library maps the
    // buffer of its caller). With `follow_load` (unless
    // MEXTOOLBOX_LAPACK_FOLLOW=0), the count handed to the library follows
    // the idle cores during the call, between 1 and threads()
    // (count_rule.cpp says how).
    Scope(int threads, lapack_int order, bool follow_load = false);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    int threads() const { return threads_; }

private:
    int threads_ = 1;
};

// The most of `threads` threads, each running solver calls of its own at the
// same time (blockSpectrum's workers), whose stacks and library buffers fit
// in what RLIMIT_AS and RLIMIT_DATA leave: the library maps a large buffer
// per thread that calls it, keeps it for reuse, and retries a failed mapping
// forever. `threads` itself when there is no limit. At least 1.
// (library_memory.cpp)
int fit_address_space(int threads);

// Bytes of address space (and of data, which both limits bound) that the
// next solver call on `threads` threads newly maps in the library and for
// its team: the library's buffers not mapped yet by an earlier call, and the
// members' stacks. A gateway adds library_bytes(1) to its memory guard's
// need, so that a call whose single thread cannot have its buffer is refused
// instead of entering the library's endless retry. 0 for another LAPACK.
std::uint64_t library_bytes(int threads);

// Marks the calling thread as one that runs solver calls side by side with
// others (blockSpectrum's workers): while it lives, the library runs every
// call from this thread on this thread alone. (library_memory.cpp)
class SerialHere {
public:
    SerialHere();
    ~SerialHere();
    SerialHere(const SerialHere&) = delete;
    SerialHere& operator=(const SerialHere&) = delete;
    // A solver call of order n made on this thread: from order 3 on the
    // library has mapped a buffer for this thread (library_bytes counts it
    // no more once the threads that did so have ended their SerialHere).
    static void called(lapack_int n);
};

}  // namespace lapack_threads

#endif
