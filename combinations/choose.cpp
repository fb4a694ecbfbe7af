#include "choose.h"

#include <limits>
#include <stdexcept>

namespace combinations {

unsigned long long gcd(unsigned long long a, unsigned long long b) {
    while (b != 0) {
        const unsigned long long r = a % b;
        a = b;
        b = r;
    }
    return a;
}

unsigned long long choose(unsigned long long n, unsigned long long k) {
    if (k > n) return 0;
    constexpr unsigned long long kMax = std::numeric_limits<unsigned long long>::max();
    unsigned long long r = 1;  // binom(n, i - 1) on entry to step i
    for (unsigned long long i = 1; i <= k; ++i) {
        const unsigned long long g = gcd(r, i);
        r /= g;
        // Exact: i / g shares no factor with r and divides r * (n - i + 1).
        const unsigned long long t = (n - i + 1) / (i / g);
        if (r > kMax / t) throw std::overflow_error("overflow in choose");
        r *= t;
    }
    return r;
}

}  // namespace combinations
