// The rule by which flowPartition's gateway picks its engine for a network
// of whole-number capacities. The search trees pay where many vertices hang
// from s or t (segmentation grids and volumes, two terminal arcs per
// vertex); where few do (long paths between s and t, sparse graphs with a
// few arcs at s), Dinic's phases are cheaper. The search-tree engine itself
// takes any whole-number network; the gateway asks this rule first.
#ifndef FLOW_ENGINE_CHOICE_H
#define FLOW_ENGINE_CHOICE_H

#include <cstdint>

namespace flow {

// True when the entries of row s and column t of the n-by-n
// compressed-sparse-column matrix number at least n / 16 (an entry s -> t
// counts in both; entries into s and out of t do not). Cost O(entries).
inline bool search_trees_pay(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                             std::int32_t s, std::int32_t t) {
    std::uint64_t at_terminals = jc[t + 1] - jc[t];
    const std::uint64_t row = static_cast<std::uint64_t>(s);
    for (std::uint64_t k = 0; k < jc[n]; ++k) at_terminals += ir[k] == row;
    return at_terminals >= n / 16;
}

}  // namespace flow

#endif
