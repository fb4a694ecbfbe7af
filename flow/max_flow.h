// Maximum s-t flow by Dinic's method on a residual network.
//
// The pushes, their order and so every rounding are those of the textbook
// procedure: breadth-first distance labels from s per phase, then repeated
// depth-first searches from s that start with the limit INF (the
// procedure's INF, a bound per search, not an infinity), follow arcs on
// which the distance grows by one, keep a cursor per vertex, and add their
// pushes to the flow in the order they are found. What differs is how the
// same steps are found:
//   - the labels stop at t's level (vertices beyond are dead ends), which is
//     known once a level holds a vertex with a usable arc into t, and are
//     carried from phase to phase: only the vertices whose distance the
//     phase's pushes changed are labelled again (distances never fall
//     between phases); large levels are read by several threads (`crew`,
//     parallel.h);
//   - each phase then gathers, per vertex and in list order, the arcs to
//     the next level whose heads still lead on to t (gather_level_arcs):
//     the procedure's search would enter the others' heads, find nothing
//     and move on, changing nothing;
//   - the search uses its own stack (no recursion), tries only the gathered
//     arcs, and resumes at the first arc the previous push saturated, which
//     is where the procedure's next search from s arrives.
//
// Capacities of 2^31 and more: a search pushes at most INF, so a path
// whose bottleneck is c takes about c / INF searches. Such a run of
// searches is done at once, with the same bits wherever the procedure's
// steps stay below 2^53; beyond, the path is filled by its bottleneck in one
// push.
//
// Preconditions: s != t, both in 0 .. n - 1. A path from s to t made of
// infinite capacities alone makes max_flow return +Inf (see
// has_infinite_path). Cost per phase O(arcs + n · path length); the
// labellings' threads change no label and no push.
#ifndef FLOW_MAX_FLOW_H
#define FLOW_MAX_FLOW_H

#include "../host/interrupt.h"
#include "network.h"
#include "parallel.h"
#include "trace.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace flow {

// The most one search from s pushes, 2^31 - 1. The procedure calls it INF,
// and the name is kept, but it is a push limit, not an infinity: a path whose
// arcs all hold more is filled by several searches (or a run of them at once).
constexpr std::int32_t INF = 2147483647;

// Distance labels from s, carried from phase to phase, and the vertices of
// each level.
struct levels {
    // Per vertex, its distance from s over usable arcs where that is below
    // t's level, -1 otherwise (t itself: its level, during a phase).
    std::vector<std::int32_t> dist;
    // The vertices of each level below t's, in no particular order. A list
    // may still hold vertices that have left its level (whose dist is
    // another), until they are half of it; live counts those still there.
    std::vector<std::vector<std::int32_t>> at;
    std::vector<std::size_t> live;
    std::int32_t top = -1;  // t's level at the last labelling; -1 before the first
    std::size_t count = 0;  // vertices labelled or moved by the last labelling
    // Per vertex, its usable arcs into t (set by watch). Arcs into t only
    // ever lose capacity, since no path passes through t: the searches
    // count down as they saturate them.
    std::vector<std::int32_t> into_t;
    // What the phase's searches changed, for the next labelling: the heads
    // (not t) of the arcs they saturated, each once (its state set to 1),
    // and the vertices they found to be dead ends, with their level (the
    // searches take their label away).
    std::vector<std::int32_t> saturated;
    std::vector<std::int32_t> dead;  // vertex, level, vertex, level, ...
    // The next labelling's scratch: per vertex its state (0; 1: its label
    // is in doubt; 2: it has lost it; 3: lost, and reached by the level
    // being settled); the vertices in doubt and those to settle, by level;
    // those that lost their label; what a pass found.
    std::unique_ptr<std::atomic<unsigned char>[]> state;
    std::vector<std::vector<std::int32_t>> doubt, pending;
    std::vector<std::int32_t> lost, carried;
    std::vector<std::size_t> kept;  // per chunk of list s, in the gathering
    // With a crew: which vertices hold a label (a mirror of dist >= 0 that
    // members may read and claim while a level is scanned), and what each
    // member found in a level.
    std::unique_ptr<std::atomic<unsigned char>[]> taken;
    struct piece {
        int member;
        std::size_t begin, end;  // in found[member]
    };
    std::vector<std::vector<std::int32_t>> found;  // per member
    std::vector<piece> pieces;                     // per chunk of a level
    std::vector<std::int32_t> level_found;         // a level's finds, in order
    std::vector<std::int64_t> looked_by;           // per member
    interrupt::countdown ticks;                    // the host's interrupt, asked every few ms of work
    std::int64_t arcs_looked_at = 0;
    explicit levels(std::int32_t n)
        : dist(n, -1), into_t(n, 0), state(new std::atomic<unsigned char>[static_cast<std::size_t>(n)]) {
        for (std::int32_t v = 0; v < n; ++v) state[v].store(0, std::memory_order_relaxed);
    }
    // Counts each vertex's usable arcs into t. Cost O(|list t|).
    void watch(const network& g, std::int32_t s, std::int32_t t);
};

// Labels the vertices with their distance from s over usable arcs, up to
// and including t: at the first call by a breadth-first search, level by
// level; at later ones from the labels of the call before and what the
// searches changed since (lv.saturated, lv.dead). A level is complete
// once the one before it has been scanned; when it holds a vertex with a
// usable arc into t, t is on the next, and only t is labelled there:
// vertices at t's distance other than t, and beyond, stay -1, since no
// search through them reaches t, and the last level is not scanned. These
// are the procedure's distances wherever a search can use them.
//
// Why the labels may be carried: between labellings, flow moves only along
// arcs from one level to the next, so the arcs that gain capacity lead down
// a level and no distance falls. A vertex keeps its label exactly when it
// still has a usable arc from a vertex of the level below that keeps its
// own; the vertices in doubt are the heads of saturated arcs and, level by
// level upwards, the next level's heads of those that lost theirs. Those
// that lost it get the least label their remaining usable in-arcs give,
// smallest first (a breadth-first search from many starts), below the last
// labelling's t level; the rest, and the levels beyond, come from
// scanning on from there as the first labelling does. Where half the labels
// of the levels looked at are lost, labelling afresh reads less, and the
// labelling starts afresh instead. With a crew of more
// than one, large levels are scanned by all its members (the same labels).
// Returns whether t was reached. Precondition: lv.watch(g, s, t), and the
// searches since kept lv.into_t and filled lv.saturated and lv.dead.
bool compute_min_dist_by_bfs(const network& g, levels& lv, std::int32_t s, std::int32_t t,
                             crew* team = nullptr);

// The depth-first search of one phase: its path from s, the arcs it may
// take and the cursors.
struct search {
    struct span {
        std::int64_t cursor;  // next arc to try (index into hops)
        std::int64_t end;     // one past the vertex's last one
    };
    // The phase's arcs a search may take, per vertex in list order: for a
    // vertex v that leads on to t, hops[spans[v].cursor .. spans[v].end)
    // are the positions in list v of its arcs to the next level whose heads
    // lead on to t (see gather_level_arcs), side by side for the phase's
    // vertices in on_path's order.
    std::vector<std::int32_t, uninitialised_allocator<std::int32_t>> hops;
    std::unique_ptr<std::atomic<unsigned char>[]> leads;  // per vertex: it leads on to t
    std::vector<std::int32_t> on_path;                    // the vertices that do, from t's level down
    std::vector<std::int32_t> scratch;                    // one level of them, while found
    std::vector<std::int64_t> at;                         // where each one's room in hops starts
    // Unset until written, as hops: a span is set for each vertex with hops
    // before a search enters it, the path as it is made.
    std::vector<span, uninitialised_allocator<span>> spans;  // per vertex, set for those with hops
    std::vector<std::int32_t, uninitialised_allocator<std::int32_t>>
        vertex;  // vertex[0] = s, ..., vertex[depth]
    std::vector<std::int64_t, uninitialised_allocator<std::int64_t>>
        arc;  // arc[i]: vertex[i - 1] -> vertex[i]
    std::vector<std::int64_t, uninitialised_allocator<std::int64_t>>
        back;  // partner of arc[i], for i <= known
    std::int32_t depth = 0;
    std::int32_t known = 0;
    interrupt::countdown ticks;
    std::int64_t arcs_looked_at = 0;
    std::int64_t arcs_gathered = 0;  // looked at by gather_level_arcs
    explicit search(std::int32_t n)
        : leads(new std::atomic<unsigned char>[static_cast<std::size_t>(n)]), spans(n), vertex(n + 1),
          arc(n + 1), back(n + 1) {
        for (std::int32_t v = 0; v < n; ++v) leads[v].store(0, std::memory_order_relaxed);
    }
};

// After the labelling: from t's level down to s's, each labelled vertex's
// arcs to the next level whose heads lead on to t, in list order, into
// st.hops, and its cursor at the first. The procedure's search enters the
// other arcs' heads, finds no way on to t (within a phase, arcs to the next
// level only lose capacity) and moves past them: no push, no change of any
// arc a later search takes. Leaving them out is the same search. The arcs
// looked at are added to st.arcs_gathered. With a crew, large levels are
// shared.
void gather_level_arcs(const network& g, levels& lv, search& st, std::int32_t t, crew* team = nullptr);

// What the procedure's next searches add to the flow: `amount`, `times`
// times over. amount 0 ends the phase; +Inf means the flow is unbounded.
struct push {
    double amount;
    std::uint64_t times;
};

// Runs the next search of the phase (the first after st.depth = 0 and
// vertex[0] = s) and pushes what it finds. `flow` is the flow so far, which
// decides whether a run of full pushes can be repeated bit for bit.
push find_augment_path_by_dfs(network& g, levels& lv, search& st, std::int32_t t, double flow);

// The maximum flow value from s to t; g is left holding its residual
// capacities. `tr`, when given, gets the phases, the arcs the labellings
// and the searches looked at, and the augmenting paths. With `threads`
// above one, the labellings run on that many threads (the same labels,
// the same pushes).
// With `from_s` (n entries), a finite flow also writes there which vertices
// s reaches in the residual network, as check_reachability_from does (the
// last labelling found them); +Inf leaves it unset.
double max_flow(network& g, std::int32_t s, std::int32_t t, trace* tr = nullptr, int threads = 1,
                unsigned char* from_s = nullptr);

// x + c + c + ... (k times), each sum rounded as it is made, in O(log) steps.
// Preconditions: x >= 0, c a positive integer, x + k·c below 2^53.
double add_repeatedly(double x, double c, std::uint64_t k);

}  // namespace flow

#endif
