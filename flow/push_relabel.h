// The push-relabel engine: maximum flow and minimum-cut labelling for
// whole-number capacities by the push-relabel method in the form Cherkassky
// and Goldberg found strongest (highest-label selection, the gap heuristic,
// global relabelling by a backward breadth-first search from t after work
// in proportion to the network's size), on the compact whole-number network
// the search-tree engine uses (whole_network.h). It runs the first phase
// only, the maximum preflow, and reads both sides of the cut from it: why
// that is exact is set out in push_relabel.cpp.
//
// Inputs, outcomes and the inputs it declines are those of
// search_tree_min_cut (search_trees.h): val and labels are the procedure's
// wherever it finishes.
#ifndef FLOW_PUSH_RELABEL_H
#define FLOW_PUSH_RELABEL_H

#include "min_cut.h"
#include "search_trees.h"
#include "trace.h"

#include <cstdint>
#include <vector>

namespace flow {

// What one run of the engine did: the work its heuristics bound, counted as
// it goes (the tests that bound the engine's work read them; so may a
// trace). Plain counts, zero where the engine declined the input.
struct push_relabel_counts {
    std::uint64_t pushes = 0;           // along an arc or into t
    std::uint64_t relabels = 0;         // of one vertex, to a label below n
    std::uint64_t lifted = 0;           // relabellings that found no way to t (label n)
    std::uint64_t global_relabels = 0;  // breadth-first searches from t, the first included
    std::uint64_t gaps = 0;             // gap steps
    std::uint64_t gap_vertices = 0;     // vertices the gap steps lifted to label n
    std::uint64_t discharges = 0;
};

// `threads` threads share the conversion of the matrix; `tr`, when given,
// gets the times and the work counts.
search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                        std::vector<unsigned char>& labels, int threads = 1,
                                        trace* tr = nullptr);
// The same for a logical matrix: a stored true is capacity 1.
search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                        cut_side side, std::vector<unsigned char>& labels, int threads = 1,
                                        trace* tr = nullptr);
// Both again, filling `counts`.
search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                        std::vector<unsigned char>& labels, push_relabel_counts& counts);
search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                        cut_side side, std::vector<unsigned char>& labels,
                                        push_relabel_counts& counts);

}  // namespace flow

#endif
