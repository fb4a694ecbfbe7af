/*
 * Raises the rightmost element below n - 1 and copies the new value rightward; fillMultisets
 * repeats this through fill_columns.
 */
#include "CombWithRep.h"

#include "fill_columns.h"

namespace combinations {

bool CombWithRep(unsigned int n, unsigned int k, std::vector<unsigned int>& v) {
    if (n == 0 || k == 0) return false;
    const unsigned int M = n - 1;
    unsigned int i = k - 1;
    while (v[i] >= M) {
        if (i == 0) return false;
        --i;
    }
    // For n = 3, {0, 2, 2} becomes {1, 1, 1}.
    const unsigned int w = v[i] + 1;
    for (unsigned int j = i; j < k; ++j) v[j] = w;
    return true;
}

void fillMultisets(unsigned int n, unsigned int k, std::uint64_t count, double* out) {
    // For n = 0 the count is 0, so n - 1 is not reached and cannot wrap.
    if (count == 0) return;
    std::vector<unsigned int> v(k, 0);
    fill_columns(k, count, v, n - 1, out,
                 [n, k](std::vector<unsigned int>& next) { return CombWithRep(n, k, next); });
}

}  // namespace combinations
