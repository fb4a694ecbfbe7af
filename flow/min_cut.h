// Minimum-cut labelling on the residual network that max_flow leaves.
#ifndef FLOW_MIN_CUT_H
#define FLOW_MIN_CUT_H

#include "network.h"

#include <cstdint>

// Which side of the cut min_cut labels: the sink side on macOS, the source
// side elsewhere. Define FLOW_LABEL_SINK_SIDE to 0 or 1 to choose.
#ifndef FLOW_LABEL_SINK_SIDE
#  if defined(__APPLE__)
#    define FLOW_LABEL_SINK_SIDE 1
#  else
#    define FLOW_LABEL_SINK_SIDE 0
#  endif
#endif

namespace flow {

constexpr bool labels_sink_side = FLOW_LABEL_SINK_SIDE != 0;

// labels[u] = 1 exactly when u can be reached from v along arcs with cap > 0
// (n entries, all written). Cost O(n + arcs).
void check_reachability_from(const network& g, unsigned char* labels, std::int32_t v);

// labels[u] = 1 exactly when v can be reached from u along arcs with cap > 0
// (n entries, all written). Cost O(n + arcs).
void check_reachability_to(const network& g, unsigned char* labels, std::int32_t v);

// max_flow(g, s, t), then the labelling of the platform's side: from s (the
// source side, the smallest) or, with labels_sink_side, to t (the sink
// side of the cut with the largest source side). Returns the flow value.
// Preconditions as for max_flow.
double min_cut(network& g, unsigned char* labels, std::int32_t s, std::int32_t t);

}  // namespace flow

#endif
