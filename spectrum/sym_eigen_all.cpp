/*
 * Runs one dsyevd call on a thread team sized for the order and job, and works out the workspace
 * lengths that call needs. Callers get the lengths first, allocate, then solve with the same order
 * and job letter.
 */
#include "threads/lapack_threads.h"
#include "sym_eigen.h"

namespace spectrum {

lapack_int sym_eigen_all(lapack_int n, char jobz, double* a, double* w, double* work, lapack_int lwork,
                         lapack_int* iwork, lapack_int liwork) {
    const char uplo = 'U';
    const lapack_int lda = n;
    lapack_int info = 0;
    using lapack_threads::Solver;
    lapack_threads::Scope threads(
        lapack_threads::choose(jobz == 'V' ? Solver::dsyevd_vectors : Solver::dsyevd_values, n), n,
        /*follow_load=*/true);
    dsyevd_(&jobz, &uplo, &n, a, &lda, w, work, &lwork, iwork, &liwork, &info, 1, 1);
    return info;
}

lapack_int sym_eigen_all_work_length(lapack_int n, char jobz) {
    if (jobz == 'V') return dsyevd_work_length(n);
    if (n <= 1) return 1;
    const char job = 'N', uplo = 'U';
    // A length of -1 makes dsyevd only report its optimum in work, so single scalars can stand in
    // for the arrays.
    const lapack_int lda = n, query = -1;
    double a = 0, w = 0, work = 0;
    lapack_int iwork = 0, info = 0;
    dsyevd_(&job, &uplo, &n, &a, &lda, &w, &work, &query, &iwork, &query, &info, 1, 1);
    // Below order 14 the eigenvectors' minimum is the smaller one, and as
    // dsytrd reduces such orders unblocked either length gives its path.
    const lapack_int least = 2 * n + 1, vectors = dsyevd_work_length(n);
    lapack_int length = info == 0 ? static_cast<lapack_int>(work) : vectors;
    // With a block size of 32, n = 100 gives 3400, between 201 and 20601.
    if (length < least) length = least;
    return length < vectors ? length : vectors;
}

lapack_int sym_eigen_all_iwork_length(lapack_int n, char jobz) {
    return jobz == 'V' ? dsyevd_iwork_length(n) : 1;
}

}  // namespace spectrum
