// The search-tree engine: maximum flow and minimum-cut labelling for
// whole-number capacities, by search trees from s and t that are kept
// between augmentations (the method of Boykov and Kolmogorov), on integers.
//
// Why the result is the procedure's: when every capacity that can carry flow
// is a whole number and their sum stays below 2^53, every sum max_flow forms
// is exact, so its value is the maximum flow value. The vertices reachable
// from s in the residual network of any maximum flow form the smallest
// source side of a minimum cut, and those that reach t the sink side of the
// largest one; both depend on the minimum cuts only, not on the flow. So any
// exact method that leaves the same minimum cuts gives the same val and Z.
// That freedom is used: arcs that cannot lie on a minimum cut's crossing
// (into s, out of t, self-loops, unusable ones) are dropped, parallel and
// opposite arcs between two vertices become one pair, arcs at s or t become
// per-vertex terminal capacities, and +Inf (and anything above the
// cheapest trivial cut) becomes that cut's capacity plus one.
#ifndef FLOW_SEARCH_TREES_H
#define FLOW_SEARCH_TREES_H

#include "min_cut.h"
#include "trace.h"

#include <cstdint>
#include <vector>

namespace flow {

enum class search_tree_outcome {
    declined,   // not a whole-number network: use max_flow and the labelling
    finished,   // value and labels hold the procedure's result
    unbounded,  // a path of +Inf arcs joins s to t
};

// The least region of the solve on several threads (search_trees.cpp).
constexpr std::int64_t least_region_vertices = std::int64_t(1) << 14;

struct search_tree_result {
    search_tree_outcome outcome;
    double value;  // the maximum flow value when finished
};

// The whole-number network of an n-by-n compressed-sparse-column matrix
// (entry (ir[k], j) is the arc ir[k] -> j, as network_from_sparse reads it),
// its maximum s-t flow, and labels (resized to n) of the given side as
// min_cut gives them. Declines, leaving labels empty, unless every stored
// value above zero is +Inf or a whole number, the finite ones sum below
// 2^53, rows ascend within each column (repeats allowed) and fewer than 2^30
// entries are stored. `threads` threads share the conversion of the matrix
// and the solve, which on several threads starts from regions of at least
// `least_region` vertices (tests pass fewer, to reach that way on small
// networks); `tr`, when given, gets the times and work counts. Preconditions: n <=
// 2147483647, ir[k] < n, s != t, both below n. Cost: O(n + entries) to
// build, then the augmentations.
search_tree_result search_tree_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                       const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                       std::vector<unsigned char>& labels, int threads = 1,
                                       trace* tr = nullptr,
                                       std::int64_t least_region = least_region_vertices);
// The same for a logical matrix: a stored true is capacity 1.
search_tree_result search_tree_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                       const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                       cut_side side, std::vector<unsigned char>& labels, int threads = 1,
                                       trace* tr = nullptr,
                                       std::int64_t least_region = least_region_vertices);

// Only the conversion of search_tree_min_cut: builds the compact network and
// returns its arc count, or -1 where search_tree_min_cut declines. For measuring.
std::int64_t search_tree_network_arcs(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                      const double* values, std::int32_t s, std::int32_t t, int threads = 1);

}  // namespace flow

#endif
