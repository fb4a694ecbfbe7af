/*
 * Steps a sorted index vector through the k-subsets in place; fillSubsets seeds it with 0 ... k-1
 * and hands the step to fill_columns, which writes each column before advancing.
 */
#include "CIdxComb.h"

#include "fill_columns.h"

namespace combinations {

void CIdxComb::Init(unsigned int n, unsigned int k) {
    m_k = k == 0 ? 1 : k;
    m_lastIdx = m_k - 1;
    m_n = n == 0 ? 2 : n;
    m_maxIdx = m_n - 1;
}

bool CIdxComb::SetSizes(unsigned int n, unsigned int k) {
    if (n == 0 || k == 0 || n < k) return false;
    m_k = k;
    m_lastIdx = k - 1;
    m_n = n;
    m_maxIdx = n - 1;
    return true;
}

bool CIdxComb::GetNextComb(std::vector<unsigned int>& v) const {
    const unsigned int L = m_lastIdx;
    const unsigned int M = m_maxIdx;
    if (v[L] < M) {
        ++v[L];
        return true;
    }
    // A single element has no position to its left, and L - 1 below would wrap.
    if (m_k == 1) return false;
    // Position i can hold at most M - (L - i); find the rightmost one below it.
    unsigned int i = L - 1;
    while (v[i] >= M - (L - i)) {
        if (i == 0) return false;
        --i;
    }
    // With n = 5, {0, 3, 4} stops at i = 0, so w = 1 and the tail is repacked as {1, 2, 3}.
    const unsigned int w = v[i] + 1;
    for (unsigned int j = i; j <= L; ++j) v[j] = w + (j - i);
    return true;
}

void fillSubsets(unsigned int n, unsigned int k, std::uint64_t count, double* out) {
    if (count == 0) return;
    std::vector<unsigned int> v(k);
    for (unsigned int i = 0; i < k; ++i) v[i] = i;
    CIdxComb comb;
    comb.Init(2, 1);
    comb.SetSizes(n, k);
    fill_columns(k, count, v, comb.m_maxIdx, out,
                 [&comb](std::vector<unsigned int>& next) { return comb.GetNextComb(next); });
}

}  // namespace combinations
