#include "sum_squares.h"

// This file must be compiled without -ffast-math, -fassociative-math or
// floating-point contraction: each loop below is one dependent chain of
// rounded multiplies and adds, and its bits are part of the result.

double sum_squares_dense(std::uint64_t m, std::uint64_t n, const double* values) {
    double s = 0.0;
    for (std::uint64_t j = 0; j < n; ++j) {
        const double* col = values + j * m;
        for (std::uint64_t i = 0; i < m; ++i) s += col[i] * col[i];
    }
    return s;
}

double sum_squares_sparse(std::uint64_t n, const std::uint64_t* jc, const double* values) {
    double s = 0.0;
    for (std::uint64_t j = 0; j < n; ++j) {
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) s += values[k] * values[k];
    }
    return s;
}
