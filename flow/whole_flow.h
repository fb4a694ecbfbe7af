// Maximum flow and minimum-cut labelling for whole-number capacities, by
// search trees from s and t that are kept between augmentations (Boykov and
// Kolmogorov's method), on integers.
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
#ifndef FLOW_WHOLE_FLOW_H
#define FLOW_WHOLE_FLOW_H

#include <cstdint>
#include <vector>

namespace flow {

enum class whole_outcome {
    declined,   // not a whole-number network: use max_flow / min_cut
    finished,   // value and labels hold the procedure's result
    unbounded,  // a path of +Inf arcs joins s to t
};

struct whole_result {
    whole_outcome outcome;
    double value;  // the maximum flow value when finished
};

// The whole-number network of an n-by-n compressed-sparse-column matrix
// (entry (ir[k], j) is the arc ir[k] -> j, as network_from_sparse reads it),
// its maximum s-t flow, and labels (resized to n) of the platform's side as
// min_cut gives them. Declines, leaving labels empty, unless every stored
// value above zero is +Inf or a whole number, the finite ones sum below
// 2^53, rows ascend within each column (repeats allowed) and fewer than 2^30
// entries are stored. Preconditions: n <= 2147483647, ir[k] < n, s != t, both
// below n. Cost: O(n + entries) to build, then the augmentations.
whole_result whole_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                           const double* values, std::int32_t s, std::int32_t t,
                           std::vector<unsigned char>& labels);
// The same for a logical matrix: a stored true is capacity 1.
whole_result whole_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                           const unsigned char* logicals, std::int32_t s, std::int32_t t,
                           std::vector<unsigned char>& labels);

// The rule that picks the engine for whole-number input: the search trees
// pay where many vertices hang from s or t (segmentation grids and volumes,
// two terminal arcs per vertex); where few do (long paths between s and t,
// sparse graphs with a few arcs at s), Dinic's phases are cheaper. True when
// the entries of row s and column t number at least n / 16. Cost O(entries).
bool search_trees_pay(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, std::int32_t s,
                      std::int32_t t);

// Only the conversion of whole_min_cut: builds the compact network and
// returns its arc count, or -1 where whole_min_cut declines. For measuring.
std::int64_t whole_network_arcs(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                const double* values, std::int32_t s, std::int32_t t);

}  // namespace flow

#endif
