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

#include <cstdint>
#include <vector>

namespace flow {

search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                        std::vector<unsigned char>& labels);
// The same for a logical matrix: a stored true is capacity 1.
search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                        cut_side side, std::vector<unsigned char>& labels);

}  // namespace flow

#endif
