#include "sum_squares.h"

#include "../host/interrupt.h"

namespace reductions {

// This file must be compiled without -ffast-math, -fassociative-math or
// floating-point contraction: each loop below is one dependent chain of
// rounded multiplies and adds, and its bits are part of the result. The
// host's interrupt is asked between runs of `chunk` values, in the same order.

namespace {
constexpr std::uint64_t chunk = 1 << 16;
}  // namespace

double sum_squares_dense(std::uint64_t m, std::uint64_t n, const double* values) {
    // Column after column is one run through the m*n stored values.
    const std::uint64_t count = m * n;
    double s = 0.0;
    interrupt::countdown ticks;
    for (std::uint64_t i = 0; i < count;) {
        const std::uint64_t stop = count - i > chunk ? i + chunk : count;
        ticks.tick(static_cast<std::int64_t>(stop - i));
        for (; i < stop; ++i) s += values[i] * values[i];
    }
    return s;
}

double sum_squares_sparse(std::uint64_t n, const std::uint64_t* jc, const double* values) {
    // Asked once per 1024 columns (counted with their values), and once per
    // `chunk` values of a long column.
    double s = 0.0;
    interrupt::countdown ticks;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (j % 1024 == 0) {
            const std::uint64_t next = n - j > 1024 ? j + 1024 : n;
            ticks.tick(static_cast<std::int64_t>(next - j + (jc[next] > jc[j] ? jc[next] - jc[j] : 0)));
        }
        const std::uint64_t end = jc[j + 1];
        std::uint64_t k = jc[j];
        for (; k < end && end - k > chunk;) {
            ticks.tick(chunk);
            for (const std::uint64_t stop = k + chunk; k < stop; ++k) s += values[k] * values[k];
        }
        for (; k < end; ++k) s += values[k] * values[k];
    }
    return s;
}

}  // namespace reductions
