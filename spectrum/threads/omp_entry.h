// The OpenMP entry points this folder defines for the library
// (omp_entry.cpp), as the folder's own code calls them, and the nthreads
// value they share with the count rule.
#ifndef SPECTRUM_THREADS_OMP_ENTRY_H
#define SPECTRUM_THREADS_OMP_ENTRY_H

#if defined(SPECTRUM_OPENBLAS)

#include <atomic>

namespace lapack_threads {

// The nthreads value: the members a region without a count gets (OpenMP's
// nthreads-var). A Scope sets it through omp_set_num_threads; the count rule
// sets it again while the Scope follows the load.
extern std::atomic<int> g_nthreads;

}  // namespace lapack_threads

extern "C" {
void omp_set_num_threads(int n);
int omp_get_max_threads(void);
}

#endif  // SPECTRUM_OPENBLAS

#endif
