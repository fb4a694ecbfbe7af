// Weighted pool-adjacent-violators over consecutive groups: fits b, group by
// group, by a non-increasing sequence.
//
// Two passes. pool_groups builds the block list (one pooled value and weight
// per block, in position order); the block values live in the storage of the
// fitted vector x itself, so the caller copies out what it needs of the list
// before expand_blocks spreads the values over x.
//
// Preconditions: the m + 1 boundaries g are non-decreasing, g[m] = n, so that
// group k is g[k] <= j < g[k+1]. Positions before g[0] lie in no group and are
// never written by expand_blocks. Weights are used unchanged (no test for
// sign, zero or NaN).
//
// Cost: O(n + m) time, at most n pushes and fewer than n merges; no memory
// besides x and the caller's two scratch arrays of n entries.
#ifndef ISOTONE_POOLING_H
#define ISOTONE_POOLING_H

#include <cstdint>

namespace isotone {

// Pools every group and returns the block count d. Fills slots 0 .. d-1 of
// start (first position of the block), weight (pooled weight) and x (pooled
// value); slots at and above d may hold leftovers of merged blocks. start and
// weight need not be initialised.
std::uint64_t pool_groups(std::uint64_t n, const double* b, const double* w, const std::uint64_t* g,
                          std::uint64_t m, double* x, std::uint64_t* start, double* weight);

// Overwrites x with the fitted vector, reading the block values from slots
// 0 .. d-1 of x. With d = 0 it writes nothing.
void expand_blocks(std::uint64_t n, std::uint64_t d, const std::uint64_t* start, double* x);

}  // namespace isotone

#endif
