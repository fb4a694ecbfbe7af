// Lexicographic successor of a k-subset of 0 ... n-1, held in a vector the
// caller owns (listSubsets).
#ifndef COMBINATIONS_CIDXCOMB_H
#define COMBINATIONS_CIDXCOMB_H

#include <cstdint>
#include <vector>

namespace combinations {

// A plain object made valid by Init and then SetSizes; it neither owns nor
// sizes the combination vector. Once SetSizes(n, k) has succeeded,
// 1 <= k <= n, and GetNextComb expects a vector of at least k elements
// holding a strictly increasing sequence of values no larger than n - 1.
class CIdxComb {
public:
    // m_k = k (1 if k is 0), m_n = n (2 if n is 0); always succeeds.
    void Init(unsigned int n, unsigned int k);

    // False, with no field changed, when n is 0, k is 0 or n < k.
    bool SetSizes(unsigned int n, unsigned int k);

    // Replaces v by its lexicographic successor and returns true, or returns
    // false and leaves v unchanged when v is the last subset (n-k, ..., n-1).
    // At most O(k) per step, mostly O(1); never allocates.
    bool GetNextComb(std::vector<unsigned int>& v) const;

    unsigned int m_k;        // elements per combination
    unsigned int m_lastIdx;  // m_k - 1
    unsigned int m_n;        // size of the ground set
    unsigned int m_maxIdx;   // m_n - 1, the largest element value
};

// Writes the first `count` k-subsets of 0 ... n-1 (at most binom(n, k)), in
// lexicographic order from 0 ... k-1 on, as consecutive columns of k doubles
// from `out` on. Requires 1 <= k <= n; the output may exceed 2^31 elements.
void fillSubsets(unsigned int n, unsigned int k, std::uint64_t count, double* out);

}  // namespace combinations

#endif
