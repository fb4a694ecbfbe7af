#include "column_gcd.h"

#include "../host/interrupt.h"

#include <limits>

namespace reductions {

int gcd(int a, int b) {
    while (b != 0) {
        // a % -1 is 0 for every a, but the division traps for the lowest int.
        const int r = (b == -1) ? 0 : a % b;
        a = b;
        b = r;
    }
    return a;
}

std::int32_t truncate_to_int32(double v) {
    if (v != v) return 0;
    // Exactly the doubles whose truncation fits lie strictly between these.
    if (v >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

namespace {

constexpr std::uint64_t chunk = 1 << 12;

// The stored values of columns c .. c + 1023, weighed 2 units each (a few
// divisions), and the columns themselves. jc may decrease (empty columns).
std::int64_t columns_work(std::uint64_t n, const std::uint64_t* jc, std::uint64_t c) {
    const std::uint64_t next = n - c > 1024 ? c + 1024 : n;
    const std::uint64_t values = jc[next] > jc[c] ? jc[next] - jc[c] : 0;
    return static_cast<std::int64_t>(next - c + 2 * values);
}

}  // namespace

void column_gcd(std::uint64_t n, const std::uint64_t* jc, const double* values, double* out) {
    // The host's interrupt is asked once per 1024 columns, and once per
    // 2^12 values of a long column.
    interrupt::countdown ticks;
    for (std::uint64_t c = 0; c < n; ++c) {
        if (c % 1024 == 0) ticks.tick(columns_work(n, jc, c));
        int g = 0;
        const std::uint64_t end = jc[c + 1];
        std::uint64_t k = jc[c];
        for (; k < end && end - k > chunk;) {
            ticks.tick(2 * chunk);
            for (const std::uint64_t stop = k + chunk; k < stop; ++k)
                g = gcd(truncate_to_int32(values[k]), g);
        }
        for (; k < end; ++k) g = gcd(truncate_to_int32(values[k]), g);
        out[c] = (g != 0) ? static_cast<double>(g) : 1.0;
    }
}

}  // namespace reductions
