#include "CombWithRep.h"

#include "../host/interrupt.h"

namespace combinations {

bool CombWithRep(unsigned int n, unsigned int k, std::vector<unsigned int>& v) {
    if (n == 0 || k == 0) return false;
    const unsigned int M = n - 1;
    unsigned int i = k - 1;
    while (v[i] >= M) {
        if (i == 0) return false;
        --i;
    }
    const unsigned int w = v[i] + 1;
    for (unsigned int j = i; j < k; ++j) v[j] = w;
    return true;
}

void fillMultisets(unsigned int n, unsigned int k, std::uint64_t count, double* out) {
    if (count == 0) return;
    std::vector<unsigned int> v(k, 0);
    // Each multiset is written before its successor is asked for. Most steps
    // raise only the last element, so the others are kept as doubles and
    // converted again only when they change.
    const unsigned int L = k - 1;
    std::vector<double> prefix(L, 0.0);
    // The host's interrupt is asked between runs of 4096 columns.
    interrupt::countdown ticks;
    for (std::uint64_t c = 0; c < count;) {
        const std::uint64_t stop = count - c > 4096 ? c + 4096 : count;
        ticks.tick(static_cast<std::int64_t>(k * (stop - c)));
        for (; c < stop; ++c) {
            for (unsigned int j = 0; j < L; ++j) out[j] = prefix[j];
            out[L] = v[L];
            out += k;
            const bool lastOnly = v[L] < n - 1;
            if (!CombWithRep(n, k, v)) return;
            if (!lastOnly)
                for (unsigned int j = 0; j < L; ++j) prefix[j] = v[j];
        }
    }
}

}  // namespace combinations
