#include "lapack_threads.h"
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
    lapack_threads::Scope threads(lapack_threads::choose(lapack_threads::Solver::dsyevx, n));
    dsyevx_(&jobz, &range, &uplo, &n, a, &lda, &vl, &vu, &il, &iu, &abstol, m, w, z, &ldz, work, &lwork,
            iwork, ifail, &info, 1, 1, 1);
    return info;
}

lapack_int dsyevx_work_length(lapack_int n) {
    const lapack_int least = n <= 1 ? 1 : 8 * n;
    if (n <= 1) return least;
    const char jobz = 'V', range = 'A', uplo = 'U';
    const lapack_int lda = n, query = -1, none = 0;
    const double bound = 0, abstol = 0;
    double a = 0, w = 0, z = 0, work = 0;
    lapack_int m = 0, iwork = 0, ifail = 0, info = 0;
    dsyevx_(&jobz, &range, &uplo, &n, &a, &lda, &bound, &bound, &none, &none, &abstol, &m, &w, &z, &lda,
            &work, &query, &iwork, &ifail, &info, 1, 1, 1);
    const lapack_int length = info == 0 ? static_cast<lapack_int>(work) : least;
    return length > least ? length : least;
}

}  // namespace spectrum
