// The entries the symmetric solvers read must be finite: LAPACK given NaN or
// Inf returns nothing useful, and dsyevx can take minutes over it.
#ifndef SPECTRUM_FINITE_INPUT_H
#define SPECTRUM_FINITE_INPUT_H

#include <cstdint>

// True when the upper triangle, diagonal included, of the n-by-n column-major
// matrix a (leading dimension n) holds only finite values. Cost O(n^2 / 2).
inline bool upper_triangle_finite(const double* a, std::uint64_t n) {
    for (std::uint64_t j = 0; j < n; ++j) {
        const double* column = a + j * n;
        double zero = 0.0;  // stays 0 exactly while every x * 0 is 0
        for (std::uint64_t i = 0; i <= j; ++i) zero += column[i] * 0.0;
        if (zero != 0.0) return false;
    }
    return true;
}

#endif
