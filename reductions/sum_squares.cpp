#include "sum_squares.h"

#include "../host/interrupt.h"

// This file must be compiled without -ffast-math, -fassociative-math or
// floating-point contraction: each loop below is one dependent chain of
// rounded multiplies and adds, and its bits are part of the result. The
// host's interrupt is asked between runs of `chunk` values, in the same order.

namespace {
constexpr std::uint64_t chunk = 1 << 16;
}  // namespace

double sum_squares_dense(std::uint64_t m, std::uint64_t n, const double* values) {
    double s = 0.0;
    interrupt::countdown ticks;
    for (std::uint64_t j = 0; j < n; ++j) {
        const double* col = values + j * m;
        for (std::uint64_t i = 0; i < m;) {
            const std::uint64_t stop = m - i > chunk ? i + chunk : m;
            ticks.tick(static_cast<std::int64_t>(1 + stop - i));
            for (; i < stop; ++i) s += col[i] * col[i];
        }
    }
    return s;
}

double sum_squares_sparse(std::uint64_t n, const std::uint64_t* jc, const double* values) {
    double s = 0.0;
    interrupt::countdown ticks;
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t end = jc[j + 1];
        for (std::uint64_t k = jc[j]; k < end;) {
            const std::uint64_t stop = end - k > chunk ? k + chunk : end;
            ticks.tick(static_cast<std::int64_t>(1 + stop - k));
            for (; k < stop; ++k) s += values[k] * values[k];
        }
        if (jc[j] >= end) ticks.tick(1);
    }
    return s;
}
