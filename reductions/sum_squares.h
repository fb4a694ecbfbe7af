// Sums of squares behind the Frobenius norm of a full or sparse matrix.
//
// Both add each square, rounded to double, into one running sum that starts
// at +0.0, strictly in storage order (down each column, columns left to
// right): no pairwise or blocked summation, no scaling, no fused multiply-add.
// The order fixes the rounding, so a sparse matrix and its full form give the
// same bits. NaN and infinities propagate; a square that overflows gives +Inf
// and one that underflows adds 0. One pass, no scratch memory.
#ifndef REDUCTIONS_SUM_SQUARES_H
#define REDUCTIONS_SUM_SQUARES_H

#include <cstdint>

namespace reductions {

// Sum of the squares of the m*n values of a column-major m-by-n matrix.
// Reads values[0 .. m*n-1]; values may be null when m*n is 0.
double sum_squares_dense(std::uint64_t m, std::uint64_t n, const double* values);

// Sum of the squares of the stored values of a compressed-sparse-column
// matrix with n columns: column j holds values[jc[j] .. jc[j+1]-1], none when
// jc[j] >= jc[j+1]. Reads jc[0 .. n] and the values those ranges name.
// Row indices are not needed. Time is proportional to n plus the entries read.
double sum_squares_sparse(std::uint64_t n, const std::uint64_t* jc, const double* values);

}  // namespace reductions

#endif
