#include "max_flow.h"

#include <cmath>
#include <limits>

namespace flow {

namespace {

constexpr double limit = static_cast<double>(INF);
// Runs of full pushes (INF each) are done at once while every sum they make stays below
// 2^53: there the grid divides INF and add_repeatedly rounds like the single
// steps. No margin below 2^53: a run that ends between 2^53 - 2^32 and 2^53
// is still exact, and filling it by its bottleneck would round differently.
constexpr double exact_below = 9007199254740992.0;  // 2^53
constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

double add_repeatedly(double x, double c, std::uint64_t k) {
    const std::uint64_t step = static_cast<std::uint64_t>(c);
    while (k > 0) {
        if (x > 0) {
            // Below 2^53 the grid of x's binade divides c: sums that stay in
            // the binade are exact, so jump to its last one.
            int e;
            std::frexp(x, &e);
            const double gap = std::ldexp(1.0, e) - x;  // exact
            const std::uint64_t j = (static_cast<std::uint64_t>(std::ceil(gap)) - 1) / step;
            const std::uint64_t now = j < k ? j : k;
            x += static_cast<double>(now * step);
            k -= now;
            if (k == 0) break;
        }
        x += c;  // into the next binade: this sum may round
        --k;
    }
    return x;
}

bool compute_min_dist_by_bfs(const network& g, levels& lv, std::int32_t s, std::int32_t t) {
    std::int32_t* dist = lv.dist.data();
    std::int32_t* order = lv.order.data();
    const std::int32_t* usable_to = g.usable_to.data();
    for (std::size_t i = 0; i < lv.count; ++i) dist[order[i]] = -1;

    dist[s] = 0;
    order[0] = s;
    std::size_t head = 0, tail = 1;
    bool reached = false;
    interrupt::countdown ticks = lv.ticks;  // in a register here
    std::int64_t looked = 0;
    while (head < tail && !reached) {
        const std::int32_t v = order[head++];
        const std::int32_t next = dist[v] + 1;
        const std::int32_t* w = usable_to + g.first[v];
        const std::int32_t* end = w + g.size[v];
        ticks.tick(g.size[v]);  // the arcs looked at
        looked += g.size[v];
        for (; w != end; ++w) {
            if (*w >= 0 && dist[*w] < 0) {
                dist[*w] = next;
                order[tail++] = *w;
                if (*w == t) {
                    reached = true;
                    break;
                }
            }
        }
    }
    lv.count = tail;
    lv.ticks = ticks;
    lv.arcs_looked_at += looked;
    if (reached) {
        // t's level holds only dead ends besides t.
        const std::int32_t level = dist[t];
        for (std::size_t i = tail; i > 0 && dist[order[i - 1]] == level; --i)
            if (order[i - 1] != t) dist[order[i - 1]] = -1;
    }
    return reached;
}

push find_augment_path_by_dfs(network& g, levels& lv, search& st, std::int32_t t, double flow) {
    edge* arcs = g.arcs.data();
    std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t* first = g.first.data();
    std::int32_t* dist = lv.dist.data();
    search::span* span = st.spans.data();
    std::int32_t* vertex = st.vertex.data();
    std::int64_t* arc = st.arc.data();
    std::int64_t* back = st.back.data();
    std::int32_t depth = st.depth;
    interrupt::countdown ticks = st.ticks;  // in a register here; stored on the way out
    std::int64_t looked = 0;                // so is the count of arcs looked at

    for (;;) {
        const std::int32_t v = vertex[depth];
        if (v != t) {
            // Only the 4-byte heads are read on the way down: most vertices
            // entered turn out dead ends, and their arc records stay cold.
            search::span& sv = span[v];
            std::int64_t c = sv.cursor;
            const std::int32_t next = dist[v] + 1;
            while (c < sv.end && !(usable_to[c] >= 0 && dist[usable_to[c]] == next)) ++c;
            looked += c - sv.cursor + (c < sv.end);
            sv.cursor = c;
            if (c < sv.end) {
                ++depth;
                vertex[depth] = usable_to[c];
                arc[depth] = c;
                continue;
            }
            // No way on from v in this phase: its arcs were looked at once.
            // Counted here and at each push, the work of the phase is
            // counted without a count on every step down.
            ticks.tick(1 + (sv.end - first[v]));
            dist[v] = -1;
            if (depth == 0) {
                st.depth = 0;
                st.known = 0;
                st.ticks = ticks;
                st.arcs_looked_at += looked;
                return push{0.0, 0};
            }
            --depth;
            if (st.known > depth) st.known = depth;
            ++span[vertex[depth]].cursor;
            continue;
        }

        // A path reaches t: the search's limit there is the smallest
        // capacity on it, or INF.
        double d = limit;
        for (std::int32_t i = 1; i <= depth; ++i) {
            const double c = arcs[arc[i]].cap;
            d = c < d ? c : d;
        }
        for (std::int32_t i = st.known + 1; i <= depth; ++i) back[i] = first[vertex[i]] + arcs[arc[i]].rev;
        st.known = depth;
        ticks.tick(depth);
        st.ticks = ticks;
        st.arcs_looked_at += looked;

        push p{d, 1};
        double taken = d;          // subtracted from each arc
        std::uint64_t repeat = 0;  // or: INF, repeat times over
        if (d == limit) {
            // Every arc holds INF or more: the procedure's next
            // searches take this path again, INF each, until an arc
            // drops below it.
            double m = infinity;
            bool exact = true;
            for (std::int32_t i = 1; i <= depth; ++i) {
                const double c = arcs[arc[i]].cap;
                if (c < m) m = c;
                if (c != infinity && c >= exact_below) exact = false;
            }
            if (m == infinity) {
                st.depth = depth;
                return push{infinity, 1};
            }
            if (exact) {
                const std::uint64_t k = static_cast<std::uint64_t>(m) / static_cast<std::uint64_t>(INF);
                const double kc = static_cast<double>(k * static_cast<std::uint64_t>(INF));
                if (flow + kc >= exact_below) exact = false;
                for (std::int32_t i = 1; exact && i <= depth; ++i) {
                    const double r = arcs[back[i]].cap;
                    if (r != infinity && r + kc >= exact_below) exact = false;
                }
                if (exact) {
                    p = push{limit, k};
                    taken = kc;
                    repeat = k;
                }
            }
            if (!exact) {
                p = push{m, 1};
                taken = m;
            }
        }

        std::int32_t keep = depth;  // the search resumes at the first saturated arc
        for (std::int32_t i = depth; i >= 1; --i) {
            edge& a = arcs[arc[i]];
            edge& r = arcs[back[i]];
            a.cap -= taken;
            if (!(a.cap > 0)) {
                usable_to[arc[i]] = -1;
                keep = i - 1;
            }
            r.cap = repeat ? (r.cap == infinity ? r.cap : add_repeatedly(r.cap, limit, repeat))
                           : r.cap + taken;
            usable_to[back[i]] = r.cap > 0 ? vertex[i - 1] : -1;
        }
        st.depth = keep;
        if (st.known > keep) st.known = keep;
        return p;
    }
}

double max_flow(network& g, std::int32_t s, std::int32_t t, trace* tr) {
    const std::int32_t n = g.vertices();
    levels lv(n);
    search st(n);
    double flow = 0.0;
    std::int64_t phases = 0, paths = 0;
    auto done = [&](double value) {
        if (tr) {
            tr->phases = phases;
            tr->paths = paths;
            tr->label_arcs = lv.arcs_looked_at;
            tr->search_arcs = st.arcs_looked_at;
        }
        return value;
    };
    auto clock = std::chrono::steady_clock::now();
    for (;;) {
        const bool reached = compute_min_dist_by_bfs(g, lv, s, t);
        if (tr) tr->phase_labels += lap(clock);
        if (!reached) break;
        ++phases;
        lv.ticks.tick(static_cast<std::int64_t>(lv.count));
        for (std::size_t i = 0; i < lv.count; ++i) {
            const std::int32_t v = lv.order[i];
            st.spans[v] = search::span{g.first[v], g.first[v] + g.size[v]};
        }
        st.depth = 0;
        st.known = 0;
        st.vertex[0] = s;
        for (;;) {
            const push p = find_augment_path_by_dfs(g, lv, st, t, flow);
            if (p.amount == 0) break;
            if (p.amount == infinity) return done(infinity);
            paths += static_cast<std::int64_t>(p.times);
            flow = p.times == 1 ? flow + p.amount : add_repeatedly(flow, p.amount, p.times);
        }
        if (tr) tr->phase_searches += lap(clock);
    }
    return done(flow);
}

}  // namespace flow
