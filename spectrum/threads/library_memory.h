// The library's memory as the folder counts it (library_memory.cpp): the
// buffers the library maps per thread, the members' stacks, and whether the
// plug-in could map the library's load-time buffer at all.
#ifndef SPECTRUM_THREADS_LIBRARY_MEMORY_H
#define SPECTRUM_THREADS_LIBRARY_MEMORY_H

#include "lapack_threads.h"

namespace lapack_threads {

// A call has started (a Scope, a SerialHere or the gateway's memory guard):
// from now on a failed mapping of the library's is its own to handle.
void calls_started();

// The most of `threads` threads (at least 1) whose new buffers and member
// stacks fit in half of what RLIMIT_AS and RLIMIT_DATA leave: the count a
// Scope starts its team with.
int team_fits(int threads);

// The library now holds `buffers` buffers beyond the one of the load (the
// most so far is kept).
void library_mapped(int buffers);

}  // namespace lapack_threads

#endif
