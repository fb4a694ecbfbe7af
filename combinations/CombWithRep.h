// Lexicographic successor of a k-multiset of 0 ... n-1 (listMultisets).
#ifndef COMBINATIONS_COMBWITHREP_H
#define COMBINATIONS_COMBWITHREP_H

#include <cstdint>
#include <vector>

namespace combinations {

// v holds at least k elements, a non-decreasing sequence of values no larger
// than n - 1. Replaces v by its lexicographic successor and returns true, or
// returns false and leaves v unchanged when v is k copies of n - 1. With n or
// k of 0 it returns false without reading v. Keeps no state; never allocates.
bool CombWithRep(unsigned int n, unsigned int k, std::vector<unsigned int>& v);

// Writes the first `count` k-multisets of 0 ... n-1 (at most
// binom(n + k - 1, k)), in lexicographic order from k zeros on, as
// consecutive columns of k doubles from `out` on. Requires k >= 1; the output
// may exceed 2^31 elements.
void fillMultisets(unsigned int n, unsigned int k, std::uint64_t count, double* out);

}  // namespace combinations

#endif
