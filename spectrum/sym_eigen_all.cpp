#include "lapack_threads.h"
#include "sym_eigen.h"

lapack_int sym_eigen_all(lapack_int n, char jobz, double* a, double* w, double* work,
                         lapack_int lwork, lapack_int* iwork, lapack_int liwork) {
    const char uplo = 'U';
    const lapack_int lda = n;
    lapack_int info = 0;
    using lapack_threads::Solver;
    lapack_threads::Scope threads(
        lapack_threads::choose(jobz == 'V' ? Solver::dsyevd_vectors : Solver::dsyevd_values, n));
    dsyevd_(&jobz, &uplo, &n, a, &lda, w, work, &lwork, iwork, &liwork, &info, 1, 1);
    return info;
}
