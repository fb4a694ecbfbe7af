#include "sym_eigen.h"

#include <algorithm>

void sym_eigen_blocks(const double* sizes, std::size_t count, char jobz, double* a, double* w,
                      double* work, lapack_int lwork, lapack_int* iwork, lapack_int liwork) {
    const char uplo = 'U';
    lapack_int bmax = 0;
    for (std::size_t k = 0; k < count; ++k) bmax = std::max(bmax, block_order(sizes[k]));
    SerialLapack serial(bmax < 256);  // many small blocks: threads only cost time
    for (std::size_t k = 0; k < count; ++k) {
        lapack_int b = block_order(sizes[k]);
        if (b == 0) continue;  // an empty block costs no solver call
        lapack_int info = 0;
        dsyevd_(&jobz, &uplo, &b, a, &b, w, work, &lwork, iwork, &liwork, &info, 1, 1);
        a += b * b;
        w += b;
    }
}
