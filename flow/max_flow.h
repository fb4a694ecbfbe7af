// Maximum s-t flow by Dinic's method on a residual network.
//
// The pushes, their order and so every rounding are those of the textbook
// procedure: breadth-first distance labels from s per phase, then repeated
// depth-first searches from s that start with the limit INF (the
// procedure's INF, a bound per search, not an infinity), follow arcs on
// which the distance grows by one, keep a cursor per vertex, and add their
// pushes to the flow in the order they are found. The search uses its own
// stack (no recursion), labels stop once t is labelled (vertices beyond are
// dead ends), and a search resumes at the first arc the previous push
// saturated, which is where the procedure's next search from s arrives.
//
// Capacities of 2^31 and more: a search pushes at most INF, so a path
// whose bottleneck is c takes about c / INF searches. Such a run of
// searches is done at once, with the same bits wherever the procedure's
// steps stay below 2^53; beyond, the path is filled by its bottleneck in one
// push.
//
// Preconditions: s != t, both in 0 .. n - 1. A path from s to t made of
// infinite capacities alone makes max_flow return +Inf (see
// has_infinite_path). Cost per phase O(arcs + n · path length).
#ifndef FLOW_MAX_FLOW_H
#define FLOW_MAX_FLOW_H

#include "../host/interrupt.h"
#include "network.h"
#include "trace.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flow {

// The most one search from s pushes, 2^31 - 1. The procedure calls it INF,
// and the name is kept, but it is a push limit, not an infinity: a path whose
// arcs all hold more is filled by several searches (or a run of them at once).
constexpr std::int32_t INF = 2147483647;

// Distance labels of one phase and the vertices labelled, in order.
struct levels {
    std::vector<std::int32_t> dist;   // -1: not reached
    std::vector<std::int32_t> order;  // labelled vertices, breadth-first
    std::size_t count = 0;
    interrupt::countdown ticks;  // the host's interrupt, asked every few ms of work
    std::int64_t arcs_looked_at = 0;
    explicit levels(std::int32_t n) : dist(n, -1), order(n) {}
};

// Labels the vertices with their distance from s over usable arcs, up to and
// including t; vertices at t's distance other than t, and beyond, stay -1
// since no search through them reaches t. Returns whether t was reached.
bool compute_min_dist_by_bfs(const network& g, levels& lv, std::int32_t s, std::int32_t t);

// The depth-first search of one phase: its path from s and the cursors.
struct search {
    struct span {
        std::int64_t cursor;  // next arc to try (index into g.arcs)
        std::int64_t end;     // one past the vertex's last arc
    };
    std::vector<span> spans;           // per vertex, set for the labelled ones
    std::vector<std::int32_t> vertex;  // vertex[0] = s, ..., vertex[depth]
    std::vector<std::int64_t> arc;     // arc[i] leads from vertex[i - 1] to vertex[i]
    std::vector<std::int64_t> back;    // back[i]: the partner of arc[i], for i <= known
    std::int32_t depth = 0;
    std::int32_t known = 0;
    interrupt::countdown ticks;
    std::int64_t arcs_looked_at = 0;
    explicit search(std::int32_t n) : spans(n), vertex(n + 1), arc(n + 1), back(n + 1) {}
};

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
// and the searches looked at, and the augmenting paths.
double max_flow(network& g, std::int32_t s, std::int32_t t, trace* tr = nullptr);

// x + c + c + ... (k times), each sum rounded as it is made, in O(log) steps.
// Preconditions: x >= 0, c a positive integer, x + k·c below 2^53.
double add_repeatedly(double x, double c, std::uint64_t k);

}  // namespace flow

#endif
