// Greatest common divisor of the stored values of each column of a
// compressed-sparse-column matrix, over signed 32-bit integers.
#ifndef REDUCTIONS_COLUMN_GCD_H
#define REDUCTIONS_COLUMN_GCD_H

#include <cstdint>

namespace reductions {

// Euclid with the truncating signed remainder: gcd(a, 0) = a, otherwise
// gcd(b, a % b). The result takes the sign the remainder steps give it
// (gcd(-6, 0) = -6, gcd(-6, 4) = -2). A remainder by -1 is 0, computed
// without the division that would trap for -2147483648 % -1.
int gcd(int a, int b);

// A stored value as a signed 32-bit integer: truncated toward zero;
// saturated to -2147483648 or 2147483647 when out of range (infinities
// included); 0 for NaN, so a NaN, like a stored zero, takes no part.
std::int32_t truncate_to_int32(double v);

// For each column c < n: g = 0, then g = gcd(truncate_to_int32(v), g) for the
// stored values v of the column in stored order (values[jc[c] .. jc[c+1]-1],
// none when jc[c] >= jc[c+1]); out[c] = g, or 1.0 where g is 0.
// Reads jc[0 .. n] and the values those ranges name; writes out[0 .. n-1].
void column_gcd(std::uint64_t n, const std::uint64_t* jc, const double* values, double* out);

}  // namespace reductions

#endif
