// The rule by which flowPartition's gateway picks its engine for a network
// of whole-number capacities, from the network's shape alone (measured on
// the families of bench/flow_bench.cpp, docs/performance.md):
//   - the search trees where many vertices hang from s and many from t
//     (segmentation grids and volumes, two terminal arcs per vertex): their
//     trees start with every vertex and most augmenting paths are short;
//   - Dinic's phases where few do and the matrix stores 8 entries per node
//     or more (random sparse graphs; 10 per node measured): a few short
//     phases end at the cut beside s or t, and Dinic's method needs no
//     conversion to the compact network;
//   - push-relabel otherwise (long or wide layered networks, GENRMF, AK: 1.5
//     to 5 entries per node): distances to t grow with the network, which
//     makes Dinic's phases many and the search trees' paths long. (Random
//     graphs with fewer entries per node also land here; there Dinic's
//     method was up to 3x faster, on calls of a few tens of ms.)
// The search trees pay only while the vertices have few neighbours besides
// s and t (grids and volumes: 6 to 10 entries per node). With many terminal
// arcs and 16 entries per node or more, each tree's growth scans long lists
// and its orphans' adoptions longer ones: on 2-D grids whose cells join
// every cell within 2 to 6 steps (24 to 168 neighbours, capacities 1..100)
// the search trees took 2.3 to 13 times push-relabel's time, and Dinic's
// method, whose phases are many on grids, up to 6 times; on 26-connected
// volumes of 40^3 and 64^3 cells (28 entries per node) the search trees
// took 7 to 10 times push-relabel's time, Dinic's method 4. A dense network
// (entries per node n / 64 or more: every vertex within two arcs of most
// others) takes Dinic's method, whose few short phases end at once: on the
// complete graph of 3000 nodes the search trees took 1.47 s, push-relabel
// 0.35 s and Dinic's method 0.22 s; on random graphs of density 0.1 and 0.3
// (3000 nodes) and 0.03 (8000) Dinic's method was the fastest, 1.6 to 6
// times faster than the search trees and 1.6 to 1.8 times than
// push-relabel (the engines alone, from the matrix, same run).
// Fractional capacities always take Dinic's method, whose roundings define
// the result; the whole-number engines decline them.
#ifndef FLOW_ENGINE_CHOICE_H
#define FLOW_ENGINE_CHOICE_H

#include <cstdint>

namespace flow {

enum class engine { dinic, search_trees, push_relabel };

// True when the entries of row s and those of column t each number at
// least n / 16 (an entry s -> t counts in both; entries into s and out of t
// do not). Where only one terminal has many arcs (AK: t's), the trees from
// the other grow long paths. Cost O(entries), less where t's column is
// short or row s fills up early.
inline bool search_trees_pay(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                             std::int32_t s, std::int32_t t) {
    const std::uint64_t into_t = jc[t + 1] - jc[t];
    if (into_t < n / 16) return false;
    // Row s's entries, counted until there are enough.
    std::uint64_t out_of_s = 0;
    const std::uint64_t row = static_cast<std::uint64_t>(s), enough = n / 16;
    for (std::uint64_t k = 0; k < jc[n] && out_of_s < enough; ++k) out_of_s += ir[k] == row;
    return out_of_s >= enough;
}

// Stored entries per node from which Dinic's phases beat push-relabel on a
// network with few terminal arcs.
constexpr std::uint64_t dinic_entries_per_node = 8;

// Stored entries per node from which the search trees no longer pay, however
// many terminal arcs there are.
constexpr std::uint64_t search_trees_entries_per_node = 16;

// True when the network is dense: at least n / 64 entries per node.
inline bool dense(std::uint64_t n, std::uint64_t entries) { return entries >= n * (n / 64); }

// The engine for a whole-number network (the search trees and push-relabel
// decline others, which then take Dinic's method). Cost O(entries).
inline engine choose_engine(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, std::int32_t s,
                            std::int32_t t) {
    const std::uint64_t entries = jc[n];
    if (search_trees_pay(n, jc, ir, s, t)) {
        if (entries < search_trees_entries_per_node * n) return engine::search_trees;
        return dense(n, entries) ? engine::dinic : engine::push_relabel;
    }
    if (entries >= dinic_entries_per_node * n) return engine::dinic;
    return engine::push_relabel;
}

}  // namespace flow

#endif
