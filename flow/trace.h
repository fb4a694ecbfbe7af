// What a flowPartition call did: the engine it took, its threads, where its
// time went and how much work each part of its method did. The kernels fill
// it when given one (a null pointer costs nothing); the gateway prints it
// when MEXTOOLBOX_FLOW_TRACE is set, and the benchmark and the tests read it.
// Work counts are the method's own steps, the same on every run of the same
// input, so tests can bound them.
#ifndef FLOW_TRACE_H
#define FLOW_TRACE_H

#include <chrono>
#include <cstdint>

namespace flow {

struct trace {
    const char* engine = "";
    int threads = 1;  // that converted the matrix (and labelled, where parallel)
    // Seconds: the first pass over the matrix (whole numbers only), its
    // conversion into the engine's network, the maximum flow, the labelling.
    double census = 0, convert = 0, solve = 0, label = 0;
    std::int64_t arcs = 0;  // in the engine's network
    // Dinic's method: phases, arcs looked at by the labellings of the
    // phases, by the gathering of each phase's arcs that lead on to t, and
    // by the searches, augmenting paths pushed.
    std::int64_t phases = 0, label_arcs = 0, gather_arcs = 0, search_arcs = 0, paths = 0;
    double phase_labels = 0, phase_searches = 0;  // seconds of solve in each (labels: with the gathering)
    // Search trees: growth steps, augmentations (in paths), orphans adopted
    // or freed; the regions run side by side before the whole network, the
    // augmentations within them and their seconds (of solve).
    std::int64_t growths = 0, orphans = 0;
    int regions = 1;
    std::int64_t region_paths = 0;
    double region_solve = 0;
    // Push-relabel: pushes, relabels, global relabellings, gap steps.
    std::int64_t pushes = 0, relabels = 0, global_relabels = 0, gaps = 0;
};

// Seconds since `from`, and `from` moved to now.
inline double lap(std::chrono::steady_clock::time_point& from) {
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - from).count();
    from = now;
    return s;
}

}  // namespace flow

#endif
