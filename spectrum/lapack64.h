// The two LAPACK drivers the eigen kernels call, with 64-bit integers (ILP64).
//
// On Linux the library is linked statically into each plug-in with its
// symbols made local (spectrum/CMakeLists.txt), so these names resolve inside
// the plug-in at link time: a host that has a 32-bit-integer LAPACK loaded
// under the same names (Octave does) can interpose neither on these calls nor
// on the library's own internal calls. The Windows and macOS plug-ins bind
// MATLAB's own 64-bit-integer LAPACK, libmwlapack, by name instead
// (platforms/cross/CMakeLists.txt).
#ifndef SPECTRUM_LAPACK64_H
#define SPECTRUM_LAPACK64_H

#include <cstddef>
#include <cstdint>

using lapack_int = std::int64_t;

// Fortran symbol names: with a trailing underscore (gfortran, Linux and macOS
// libraries) or without (MATLAB's LAPACK on Windows).
#if defined(LAPACK_NO_UNDERSCORE)
#  define dsyevd_ dsyevd
#  define dsyevx_ dsyevx
#endif

extern "C" {

// gfortran passes the length of each CHARACTER argument as a hidden size_t
// after the last ordinary argument; every one-letter argument has length 1.
void dsyevd_(const char* jobz, const char* uplo, const lapack_int* n, double* a, const lapack_int* lda,
             double* w, double* work, const lapack_int* lwork, lapack_int* iwork, const lapack_int* liwork,
             lapack_int* info, std::size_t jobz_len, std::size_t uplo_len);

void dsyevx_(const char* jobz, const char* range, const char* uplo, const lapack_int* n, double* a,
             const lapack_int* lda, const double* vl, const double* vu, const lapack_int* il,
             const lapack_int* iu, const double* abstol, lapack_int* m, double* w, double* z,
             const lapack_int* ldz, double* work, const lapack_int* lwork, lapack_int* iwork,
             lapack_int* ifail, lapack_int* info, std::size_t jobz_len, std::size_t range_len,
             std::size_t uplo_len);

#if defined(SPECTRUM_OPENBLAS)
// The library's thread count (threads/team.cpp sets it around each call).
// goto_set_num_threads, not openblas_set_num_threads: both are declared in
// the library's cblas.h and set the same count, but from 0.3.34 on the
// latter also marks the count as the user's own, after which the library no
// longer asks omp_get_max_threads at each call, for the life of the process:
// the count a Scope hands out while it follows the load would never reach it.
void goto_set_num_threads(int);
#endif

}  // extern "C"

#endif
