// The column fill both enumerators share: each combination is written as
// one column of k doubles before its successor is asked for.
#ifndef COMBINATIONS_FILL_COLUMNS_H
#define COMBINATIONS_FILL_COLUMNS_H

#include "../host/interrupt.h"

#include <cstdint>
#include <vector>

namespace combinations {

// Writes `count` columns of k >= 1 doubles to out, starting from v and
// stepping with next(v) (false: there is no successor). Most steps raise only
// the last element, which never exceeds lastMax without carrying; the others
// are kept as doubles and converted again only when they change (twice as
// fast for k = 8). The host's interrupt is asked between runs of 4096 columns.
template <class Next>
void fill_columns(unsigned int k, std::uint64_t count, std::vector<unsigned int>& v, unsigned int lastMax,
                  double* out, Next next) {
    const unsigned int L = k - 1;
    std::vector<double> prefix(v.begin(), v.begin() + L);
    interrupt::countdown ticks;
    for (std::uint64_t c = 0; c < count;) {
        const std::uint64_t stop = count - c > 4096 ? c + 4096 : count;
        ticks.tick(static_cast<std::int64_t>(k * (stop - c)));
        for (; c < stop; ++c) {
            for (unsigned int j = 0; j < L; ++j) out[j] = prefix[j];
            out[L] = v[L];
            out += k;
            const bool lastOnly = v[L] < lastMax;
            if (!next(v)) return;
            if (!lastOnly)
                for (unsigned int j = 0; j < L; ++j) prefix[j] = v[j];
        }
    }
}

}  // namespace combinations

#endif
