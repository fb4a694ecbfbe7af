/*
 * Computes selected eigenpairs with one dsyevx call, made while a thread team chosen for the order
 * exists.
 */
#include "threads/lapack_threads.h"
#include "sym_eigen.h"

namespace spectrum {

lapack_int sym_eigen_select(lapack_int n, char range, double vl, double vu, lapack_int il, lapack_int iu,
                            double abstol, double* a, double* w, double* z, double* work, lapack_int lwork,
                            lapack_int* iwork, lapack_int* ifail, lapack_int* m) {
    const char jobz = 'V';
    const char uplo = 'U';
    const lapack_int lda = n;
    const lapack_int ldz = n;
    lapack_int info = 0;
    lapack_threads::Scope threads(lapack_threads::choose(lapack_threads::Solver::dsyevx, n), n,
                                  /*follow_load=*/true);
    // dsyevx reads vl and vu only for range 'V', il and iu only for 'I', so the caller may leave
    // the others zero.
    dsyevx_(&jobz, &range, &uplo, &n, a, &lda, &vl, &vu, &il, &iu, &abstol, m, w, z, &ldz, work, &lwork,
            iwork, ifail, &info, 1, 1, 1);
    return info;
}

}  // namespace spectrum
