// The maximum-flow procedure exactly as described, step by step: one growable
// list per vertex, a full breadth-first labelling per phase, a recursive
// search restarted from s after every push. Tests and benchmarks compare the
// kernel against it; it is kept plain on purpose.
#ifndef FLOW_REFERENCE_FLOW_H
#define FLOW_REFERENCE_FLOW_H

#include <cstdint>
#include <queue>
#include <vector>

namespace reference {

// Finds a maximum flow on residual arc lists and labels one side of a minimum cut. max_flow
// alternates a breadth-first labelling with depth-first pushes until t gets no label, and leaves
// the residual capacities in the caller's graph. min_cut reads its labels from those residuals, so
// the flow must run first and a graph serves one run only. Arcs with zero, negative or NaN
// capacity fail the cap > 0 tests and carry nothing.
constexpr int INF = 2147483647;

struct edge {
    int to;
    double cap;
    // Index of the opposite arc in g[to], so a push updates both without a search.
    int rev;
};

using graph = std::vector<std::vector<edge>>;

inline void add_edge(graph& g, int from, int to, double capacity) {
    // Both indices come from list sizes around the first push_back: on an empty graph, arc 0 -> 1
    // gets rev 0 and its mate gets 1 - 1 = 0.
    g[from].push_back(edge{to, capacity, static_cast<int>(g[to].size())});
    g[to].push_back(edge{from, 0.0, static_cast<int>(g[from].size()) - 1});
}

inline void compute_min_dist_by_bfs(const graph& g, std::vector<int>& dist, int s) {
    dist.assign(g.size(), -1);
    dist[s] = 0;
    std::queue<int> q;
    q.push(s);
    while (!q.empty()) {
        int v = q.front();
        q.pop();
        for (const edge& a : g[v])
            if (a.cap > 0 && dist[a.to] < 0) {
                dist[a.to] = dist[v] + 1;
                q.push(a.to);
            }
    }
}

inline double find_augment_path_by_dfs(graph& g, const std::vector<int>& dist,
                                       std::vector<int>& cursor, int v, int t, double f) {
    if (v == t) return f;
    while (cursor[v] < static_cast<int>(g[v].size())) {
        edge& a = g[v][cursor[v]];
        // A usable arc leads at most one level up, so the strict test means exactly one; unreached
        // vertices, at -1, fail it.
        if (a.cap > 0 && dist[v] < dist[a.to]) {
            double d = find_augment_path_by_dfs(g, dist, cursor, a.to, t, a.cap < f ? a.cap : f);
            if (d > 0) {
                a.cap -= d;
                g[a.to][a.rev].cap += d;
                return d;
            }
        }
        // Only a failed arc is passed over; after a push the cursor stays, as capacity may remain.
        // A vertex whose list runs out is dead for this phase.
        ++cursor[v];
    }
    return 0;
}

inline double max_flow(graph& g, int s, int t) {
    std::vector<int> dist(g.size()), cursor(g.size());
    double flow = 0.0;
    for (;;) {
        compute_min_dist_by_bfs(g, dist, s);
        if (dist[t] < 0) return flow;
        cursor.assign(g.size(), 0);
        double f;
        // INF bounds one push, not the total: a lone path of capacity 2^34 takes nine. A path of
        // infinite arcs would never run dry, so callers must rule it out.
        while ((f = find_augment_path_by_dfs(g, dist, cursor, s, t, static_cast<double>(INF))) > 0)
            flow = flow + f;
    }
}

inline void check_reachability_from(const graph& g, std::vector<unsigned char>& labels, int v) {
    labels.assign(g.size(), 0);
    labels[v] = 1;
    std::queue<int> q;
    q.push(v);
    while (!q.empty()) {
        int u = q.front();
        q.pop();
        for (const edge& a : g[u])
            if (a.cap > 0 && !labels[a.to]) {
                labels[a.to] = 1;
                q.push(a.to);
            }
    }
}

inline void check_reachability_to(const graph& g, std::vector<unsigned char>& labels, int v) {
    labels.assign(g.size(), 0);
    labels[v] = 1;
    std::queue<int> q;
    q.push(v);
    while (!q.empty()) {
        int u = q.front();
        q.pop();
        for (const edge& a : g[u]) {
            // The walk goes against the arcs, so the mate's capacity, from a.to to u, decides.
            const edge& p = g[a.to][a.rev];
            if (p.cap > 0 && !labels[a.to]) {
                labels[a.to] = 1;
                q.push(a.to);
            }
        }
    }
}

inline double min_cut(graph& g, std::vector<unsigned char>& labels, int s, int t, bool sink_side) {
    double flow = max_flow(g, s, t);
    if (sink_side)
        check_reachability_to(g, labels, t);
    else
        check_reachability_from(g, labels, s);
    return flow;
}

// The network of an n-by-n compressed-sparse-column matrix, entry (ir[k], j)
// as the arc from ir[k] to j, column by column.
inline graph from_sparse(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                         const double* pr) {
    graph g(n);
    for (std::uint64_t j = 0; j < n; ++j)
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k)
            add_edge(g, static_cast<int>(ir[k]), static_cast<int>(j), pr[k]);
    return g;
}

}  // namespace reference

#endif
