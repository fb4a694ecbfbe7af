// Exact binomial coefficients in unsigned 64-bit arithmetic, compiled into
// both enumeration plug-ins, which size their whole output with `choose`.
#ifndef COMBINATIONS_CHOOSE_H
#define COMBINATIONS_CHOOSE_H

namespace combinations {

// Greatest common divisor by Euclid's remainder loop; gcd(a, 0) = a and
// gcd(0, 0) = 0.
unsigned long long gcd(unsigned long long a, unsigned long long b);

// binom(n, k), 0 when k > n. Builds binom(n, 1), binom(n, 2), ... binom(n, k)
// in turn and throws std::overflow_error("overflow in choose") as soon as one
// of them exceeds 2^64 - 1, even where binom(n, k) itself would fit
// (choose(68, 68) throws). O(k) steps, no state, no allocation.
unsigned long long choose(unsigned long long n, unsigned long long k);

}  // namespace combinations

#endif
