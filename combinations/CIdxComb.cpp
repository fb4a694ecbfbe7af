#include "CIdxComb.h"

#include "../host/interrupt.h"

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
    if (m_k == 1) return false;
    // Position i can hold at most M - (L - i); find the rightmost one below it.
    unsigned int i = L - 1;
    while (v[i] >= M - (L - i)) {
        if (i == 0) return false;
        --i;
    }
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
    // Each subset is written before its successor is asked for. Most steps
    // raise only the last element, so the others are kept as doubles and
    // converted again only when they change (twice as fast for k = 8).
    const unsigned int L = k - 1;
    std::vector<double> prefix(v.begin(), v.begin() + L);
    // The host's interrupt is asked between runs of 4096 columns.
    interrupt::countdown ticks;
    for (std::uint64_t c = 0; c < count;) {
        const std::uint64_t stop = count - c > 4096 ? c + 4096 : count;
        ticks.tick(static_cast<std::int64_t>(k * (stop - c)));
        for (; c < stop; ++c) {
            for (unsigned int j = 0; j < L; ++j) out[j] = prefix[j];
            out[L] = v[L];
            out += k;
            const bool lastOnly = v[L] < comb.m_maxIdx;
            if (!comb.GetNextComb(v)) return;
            if (!lastOnly)
                for (unsigned int j = 0; j < L; ++j) prefix[j] = v[j];
        }
    }
}

}  // namespace combinations
