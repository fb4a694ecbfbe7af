#include "pooling.h"

#include "../host/interrupt.h"

namespace isotone {

namespace {

// Elements between two looks at the host's interrupt.
constexpr std::uint64_t chunk = 4096;

}  // namespace

std::uint64_t pool_groups(std::uint64_t n, const double* b, const double* w, const std::uint64_t* g,
                          std::uint64_t m, double* x, std::uint64_t* start, double* weight) {
    (void)n;  // the boundaries carry every position; n bounds them by precondition
    double* const value = x;
    std::uint64_t c = 0;
    interrupt::countdown ticks;
    for (std::uint64_t k = 0; k < m; ++k) {
        const std::uint64_t floor = c;  // slots below belong to earlier groups
        const std::uint64_t group_end = g[k + 1];
        for (std::uint64_t j = g[k]; j < group_end;) {
            // A push per element, and over the call at most one merge per push.
            const std::uint64_t stop = group_end - j > chunk ? j + chunk : group_end;
            ticks.tick(static_cast<std::int64_t>(2 * (stop - j)));
            for (; j < stop; ++j) {
                // The newest block (slot t) stays in registers until its pooling ends.
                std::uint64_t t = c;
                double v = b[j], u = w[j];
                std::uint64_t s = j;
                // Ordered comparison: a NaN value never pools.
                while (t > floor && v >= value[t - 1]) {
                    const double left = value[t - 1] * weight[t - 1];
                    const double right = v * u;
                    const double sum = left + right;
                    const double total = weight[t - 1] + u;
                    v = sum / total;
                    u = total;
                    s = start[t - 1];
                    --t;
                }
                start[t] = s;
                value[t] = v;
                weight[t] = u;
                c = t + 1;
            }
        }
    }
    return c;
}

void expand_blocks(std::uint64_t n, std::uint64_t d, const std::uint64_t* start, double* x) {
    // Last block first: block t's value sits in x[t] and start[t] >= t, so it
    // is read before any write reaches position t.
    // The host's interrupt is asked between runs of `chunk` blocks, counted
    // with the positions they fill.
    std::uint64_t end = n;
    interrupt::countdown ticks;
    for (std::uint64_t t = d; t > 0;) {
        const std::uint64_t low = t > chunk ? t - chunk : 0;
        ticks.tick(static_cast<std::int64_t>(t - low + (end - start[low])));
        while (t > low) {
            --t;
            const double v = x[t];  // the fill may begin with x[t] itself
            for (std::uint64_t p = start[t]; p < end; ++p) x[p] = v;
            end = start[t];
        }
    }
}

}  // namespace isotone
