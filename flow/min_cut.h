// Minimum-cut labelling on the residual network that max_flow leaves.
#ifndef FLOW_MIN_CUT_H
#define FLOW_MIN_CUT_H

#include "max_flow.h"
#include "network.h"

#include <cstdint>
#include <limits>

namespace flow {

// The side of the minimum cut a labelling marks.
enum class cut_side {
    source,  // the vertices reachable from s: the smallest source side
    sink,    // the vertices that reach t: the sink side of the largest source side
};

// Labelling, forward: labels[u] = 1 exactly when u can be reached from v
// along arcs with cap > 0 (n entries, all written). Reads the network only.
// Cost O(n + arcs).
void check_reachability_from(const network& g, unsigned char* labels, std::int32_t v);

// Labelling, backward: labels[u] = 1 exactly when v can be reached from u
// along arcs with cap > 0 (n entries, all written). Reads the network only.
// Cost O(n + arcs).
void check_reachability_to(const network& g, unsigned char* labels, std::int32_t v);

// The labelling of one side of the cut on a residual network: from s for
// the source side, to t for the sink side.
inline void label_cut(const network& g, unsigned char* labels, std::int32_t s, std::int32_t t,
                      cut_side side) {
    if (side == cut_side::sink)
        check_reachability_to(g, labels, t);
    else
        check_reachability_from(g, labels, s);
}

// Runs the flow, then labels: max_flow(g, s, t), after which g holds its
// residual capacities, then the labelling of `side` on that residual
// network. The source side comes from the flow's last labelling, which
// found every vertex s reaches; an unbounded flow, and the sink side, are
// labelled by label_cut. Returns the flow value. Preconditions as for
// max_flow. Inline, so that a caller whose side is a constant links only
// the labelling of that side. With `tr`, also the times of the two and the
// flow's work counts; with `threads`, the flow's labellings on that many
// threads.
inline double min_cut(network& g, unsigned char* labels, std::int32_t s, std::int32_t t, cut_side side,
                      trace* tr = nullptr, int threads = 1) {
    auto clock = std::chrono::steady_clock::now();
    const bool from_flow = side == cut_side::source;
    const double flow = max_flow(g, s, t, tr, threads, from_flow ? labels : nullptr);
    if (tr) tr->solve = lap(clock);
    if (!from_flow || flow == std::numeric_limits<double>::infinity()) label_cut(g, labels, s, t, side);
    if (tr) tr->label = lap(clock);
    return flow;
}

}  // namespace flow

#endif
