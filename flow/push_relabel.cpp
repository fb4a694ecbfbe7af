// Push-relabel, first phase only: a maximum preflow, and from it both sides
// of the cut.
//
// Why the first phase is enough. Let f be the preflow at the end: every
// vertex with excess has label n, so none reaches t in the residual network
// G_f (labels stay valid: d(u) <= d(w) + 1 on every residual arc u -> w,
// d(u) <= 1 where u -> t is residual, and a label of n - 1 or more exceeds
// every distance to t). Write val = e(t), the flow into t.
//
// 1. The sink side. Let T' be the vertices that reach t in G_f, A' the rest.
//    No residual arc leaves A' for T', so every arc A' -> T' is full and
//    every arc T' -> A' empty; no vertex of T' but t has excess. The net flow
//    into T' is the sum of the excesses in it, e(t): so cap(A', T') = val,
//    and as no flow exceeds a cut, (A', T') is a minimum cut and val the
//    maximum flow value. Now take any minimum cut (A, B), t in B. The net
//    flow into B is e(t) plus the excesses in B, at least val = cap(A, B),
//    and at most the flow on arcs A -> B, at most cap(A, B): so arcs A -> B
//    are full, arcs B -> A empty, and no residual arc leaves A for B. A
//    vertex of A therefore cannot reach t in G_f: T' lies in B for every
//    minimum cut B, and is one itself, so T' is the smallest sink side, the
//    set that reaches t in the residual network of every maximum flow.
// 2. The source side. Let X be the vertices reachable in G_f from s or from a
//    vertex with excess. By the argument of 1, every minimum cut's source
//    side A holds s and every vertex with excess, and no residual arc leaves
//    it, so X lies in A. X is one itself: no residual arc leaves X, so arcs
//    X -> V\X are full and arcs back empty; V\X holds no excess but t's, so
//    the net flow into it, cap(X, V\X), is e(t) = val; t is not in X, as
//    nothing with excess reaches t and s's arcs stay full (s has label n,
//    and no vertex pushes back to it in the first phase). So X is the
//    smallest source side, the set reachable from s in the residual network
//    of every maximum flow.
// So the second phase, which would return the excess to s and leave a flow,
// changes neither side and is not run; the labelling seeds the source side
// with the vertices that kept excess.
//
// Ties. A relabelled vertex v takes the label one above its lowest residual
// neighbours, and its excess goes to one of them first. The arc lists are
// in the order of the neighbours' numbers, so with the first of them taken,
// which way the excess goes where two neighbours tie depends on how the
// network's nodes happen to be numbered. On a path that the excess has
// overrun (AK's second module, whose path delivers everything to its far
// end before the unit exits beside it are fed) every vertex on the way back
// sees a tie between the neighbour towards the exits still open and the
// neighbour it came from, which can reach t only back through v; numbered so
// that the latter comes first, each returning unit walks the whole overrun
// stretch again, and the run takes Θ(k²) relabellings. Global relabelling
// does not help: right after it the two labels are exact and equal (the
// dead end's distance runs through v). Of tied neighbours v therefore takes
// the arc with the most residual capacity, which does not depend on the
// numbering (only ties of capacity too fall back on the list's order),
// costs nothing in the scan, and lets the first push move the most. On AK
// it turns the excess back along the overrun path at once, whatever the
// numbering: the arc back carries the whole overrun, more than the arc into
// the dead end has left.
#include "push_relabel.h"

#include "../host/interrupt.h"
#include "whole_network.h"

#include <algorithm>
#include <type_traits>

namespace flow {

namespace {

using namespace whole;

// Global relabelling comes after work of about (relabel_cost_per_vertex
// · n + m) / update_share, a relabelling counting relabel_overhead plus
// the arcs it scans.
constexpr std::int64_t relabel_cost_per_vertex = 6;
constexpr std::int64_t relabel_overhead = 12;
constexpr std::int64_t update_share = 2;  // work per unit of (6n + m) that triggers an update

template <class C>
class preflow {
public:
    preflow(compact_network<C>& g, push_relabel_counts& counts)
        : g_(g), counts_(counts), n_(static_cast<std::int32_t>(g.terminal.size())),
          label_(static_cast<std::size_t>(n_)), links_(static_cast<std::size_t>(n_)),
          current_(static_cast<std::size_t>(n_)), excess_(static_cast<std::size_t>(n_), 0),
          active_(static_cast<std::size_t>(n_) + 1, -1), inactive_(static_cast<std::size_t>(n_) + 1, -1),
          queue_(static_cast<std::size_t>(n_)) {}

    void maximise();

private:
    using arc = typename compact_network<C>::arc;
    struct link {
        std::int32_t next, prev;  // in the vertex's bucket; -1: none
    };

    void global_relabel();
    void discharge(std::int32_t v);
    void gap(std::int32_t d);
    void make_active(std::int32_t w, std::int32_t d);
    void add_inactive(std::int32_t v, std::int32_t d) {
        link* L = links_.data();
        const std::int32_t head = inactive_[static_cast<std::size_t>(d)];
        L[v] = link{head, -1};
        if (head >= 0) L[head].prev = v;
        inactive_[static_cast<std::size_t>(d)] = v;
    }

    compact_network<C>& g_;
    push_relabel_counts& counts_;
    const std::int32_t n_;               // label n_: cannot reach t
    std::vector<std::int32_t> label_;    // distance labels, 1 .. n_
    std::vector<link> links_;            // bucket lists
    std::vector<std::int32_t> current_;  // next arc to try
    std::vector<std::int64_t> excess_;
    std::vector<std::int32_t> active_;    // per label, vertices with excess (a stack)
    std::vector<std::int32_t> inactive_;  // per label, the others (doubly linked)
    std::vector<std::int32_t> queue_;     // the global relabelling's
    std::int32_t amax_ = 0;               // no active vertex above
    std::int32_t dmax_ = 0;               // no vertex below n_ above
    std::int64_t work_ = 0, budget_ = 0;
    interrupt::countdown ticks_;
};

// w (label d) gains excess: from its inactive list onto its active stack.
template <class C>
void preflow<C>::make_active(std::int32_t w, std::int32_t d) {
    link* L = links_.data();
    const link l = L[w];
    if (l.prev >= 0)
        L[l.prev].next = l.next;
    else
        inactive_[static_cast<std::size_t>(d)] = l.next;
    if (l.next >= 0) L[l.next].prev = l.prev;
    L[w].next = active_[static_cast<std::size_t>(d)];
    active_[static_cast<std::size_t>(d)] = w;
    if (d > amax_) amax_ = d;
}

// Exact distances to t in the residual network, by a breadth-first search
// backwards from the vertices with residual arcs into t; the vertices it
// does not reach get n_. Rebuilds the buckets.
template <class C>
void preflow<C>::global_relabel() {
    const arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    const C* term = g_.terminal.data();
    std::int32_t* label = label_.data();
    std::int32_t* queue = queue_.data();
    ++counts_.global_relabels;
    std::fill(label_.begin(), label_.end(), n_);
    std::fill(active_.begin(), active_.end(), -1);
    std::fill(inactive_.begin(), inactive_.end(), -1);
    ticks_.tick(n_);
    std::int32_t tail = 0;
    for (std::int32_t v = 0; v < n_; ++v)
        if (term[v] < 0) {
            label[v] = 1;
            queue[tail++] = v;
        }
    amax_ = dmax_ = 0;
    for (std::int32_t head = 0; head < tail; ++head) {
        const std::int32_t u = queue[head];
        const std::int32_t d = label[u];
        current_[static_cast<std::size_t>(u)] = first[u];
        if (excess_[static_cast<std::size_t>(u)] > 0) {
            links_[static_cast<std::size_t>(u)].next = active_[static_cast<std::size_t>(d)];
            active_[static_cast<std::size_t>(d)] = u;
            amax_ = d;
        } else {
            add_inactive(u, d);
        }
        dmax_ = d;
        const std::int32_t end = first[u + 1];
        ticks_.tick(1 + end - first[u]);
        for (std::int32_t a = first[u]; a < end; ++a) {
            const std::int32_t w = A[a].head;
            if (label[w] == n_ && A[A[a].sister].cap > 0) {
                label[w] = d + 1;
                queue[tail++] = w;
            }
        }
    }
    work_ = 0;
}

// The vertices above label d (none of them active) can no longer reach t.
template <class C>
void preflow<C>::gap(std::int32_t d) {
    std::int32_t* label = label_.data();
    const link* L = links_.data();
    for (std::int32_t l = d + 1; l <= dmax_; ++l) {
        std::uint64_t lifted = 0;
        for (std::int32_t v = inactive_[static_cast<std::size_t>(l)]; v >= 0; v = L[v].next) {
            label[v] = n_;
            ++lifted;
        }
        counts_.gap_vertices += lifted;
        ticks_.tick(static_cast<std::int64_t>(lifted));
        inactive_[static_cast<std::size_t>(l)] = -1;
    }
    ++counts_.gaps;
    ticks_.tick(dmax_ - d);
    dmax_ = d - 1;
}

// Pushes v's excess along admissible arcs (into a vertex one label lower),
// relabelling v when it has none left, until the excess is gone or v cannot
// reach t. v is in no bucket meanwhile, and no active vertex has a higher
// label.
template <class C>
void preflow<C>::discharge(std::int32_t v) {
    arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    C* term = g_.terminal.data();
    std::int32_t* label = label_.data();
    std::int64_t* excess = excess_.data();
    std::int64_t e = excess[v];
    std::int32_t d = label[v];
    const std::int32_t begin = first[v], end = first[v + 1];
    std::int32_t a = current_[static_cast<std::size_t>(v)];
    // Along admissible arc b (into label d - 1).
    auto push = [&](std::int32_t b) {
        const C cap = A[b].cap;
        const std::int32_t w = A[b].head;
        const C delta = e < cap ? static_cast<C>(e) : cap;
        A[b].cap = static_cast<C>(cap - delta);
        A[A[b].sister].cap = static_cast<C>(A[A[b].sister].cap + delta);
        if (excess[w] == 0) make_active(w, d - 1);
        excess[w] += delta;
        e -= delta;
        ++counts_.pushes;
    };
    for (;;) {
        if (d == 1 && term[v] < 0) {
            const std::int64_t delta = std::min<std::int64_t>(e, -static_cast<std::int64_t>(term[v]));
            term[v] = static_cast<C>(term[v] + delta);
            g_.flow += delta;
            e -= delta;
            ++counts_.pushes;
            if (e == 0) break;
        }
        ticks_.tick(1 + end - a);
        for (; a < end; ++a) {
            if (!(A[a].cap > 0) || label[A[a].head] != d - 1) continue;
            push(a);
            if (e == 0) break;
        }
        if (e == 0) break;

        // Relabel: v was the last of its label, a gap; otherwise one above
        // its lowest residual neighbour. The current arc becomes the first
        // arc to a lowest neighbour; the first push goes along the one of
        // them with the most residual capacity (the first of those where
        // they tie too): see "Ties" at the top.
        if (active_[static_cast<std::size_t>(d)] < 0 && inactive_[static_cast<std::size_t>(d)] < 0) {
            gap(d);
            label[v] = n_;
            excess[v] = e;
            return;
        }
        std::int32_t lowest = n_, first_lowest = begin, widest = begin;
        C room = 0;
        for (std::int32_t b = begin; b < end; ++b) {
            const C cap = A[b].cap;
            if (!(cap > 0)) continue;
            const std::int32_t l = label[A[b].head];
            if (l < lowest) {
                lowest = l;
                first_lowest = widest = b;
                room = cap;
            } else if (l == lowest && cap > room) {
                widest = b;
                room = cap;
            }
        }
        work_ += relabel_overhead + (end - begin);
        ticks_.tick(1 + end - begin);
        if (lowest >= n_ - 1) {  // the new label, n_ or more: v cannot reach t
            ++counts_.lifted;
            label[v] = n_;
            excess[v] = e;
            return;
        }
        ++counts_.relabels;
        d = lowest + 1;
        a = first_lowest;
        if (d > dmax_) dmax_ = d;
        push(widest);
        if (e == 0) break;
    }
    label[v] = d;
    excess[v] = 0;
    current_[static_cast<std::size_t>(v)] = a;
    add_inactive(v, d);
}

template <class C>
void preflow<C>::maximise() {
    C* term = g_.terminal.data();
    // The preflow fills every arc out of s.
    for (std::int32_t v = 0; v < n_; ++v)
        if (term[v] > 0) {
            excess_[static_cast<std::size_t>(v)] = term[v];
            term[v] = 0;
        }
    budget_ = update_share * (relabel_cost_per_vertex * static_cast<std::int64_t>(n_) +
                              static_cast<std::int64_t>(g_.arcs.size()) / 2);
    global_relabel();
    while (amax_ > 0) {
        const std::int32_t v = active_[static_cast<std::size_t>(amax_)];
        if (v < 0) {
            --amax_;
            continue;
        }
        active_[static_cast<std::size_t>(amax_)] = links_[static_cast<std::size_t>(v)].next;
        ++counts_.discharges;
        discharge(v);
        if (work_ > budget_) global_relabel();
    }
    // The source side's seeds: the vertices that kept excess (see above).
    for (std::int32_t v = 0; v < n_; ++v)
        if (excess_[static_cast<std::size_t>(v)] > 0) term[v] = 1;
}

template <class Value>
search_tree_result run(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
                       std::int32_t s, std::int32_t t, cut_side side, std::vector<unsigned char>& labels,
                       push_relabel_counts& counts, int threads = 1, trace* tr = nullptr) {
    counts = push_relabel_counts{};
    if (tr) tr->engine = "push-relabel";
    const search_tree_result r = whole::solve(
        n, jc, ir, value, s, t, side, labels,
        [&counts](auto& g) {
            using C = typename std::decay_t<decltype(g)>::cap_type;
            preflow<C>(g, counts).maximise();
        },
        threads, tr);
    if (tr) {
        tr->pushes = static_cast<std::int64_t>(counts.pushes);
        tr->relabels = static_cast<std::int64_t>(counts.relabels);
        tr->global_relabels = static_cast<std::int64_t>(counts.global_relabels);
        tr->gaps = static_cast<std::int64_t>(counts.gaps);
    }
    return r;
}

}  // namespace

search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                        std::vector<unsigned char>& labels, push_relabel_counts& counts) {
    return run(
        n, jc, ir, [values](std::uint64_t k) { return values[k]; }, s, t, side, labels, counts);
}

search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                        cut_side side, std::vector<unsigned char>& labels,
                                        push_relabel_counts& counts) {
    return run(
        n, jc, ir, [logicals](std::uint64_t k) { return logicals[k] ? 1.0 : 0.0; }, s, t, side, labels,
        counts);
}

search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                        std::vector<unsigned char>& labels, int threads, trace* tr) {
    push_relabel_counts counts;
    return run(
        n, jc, ir, [values](std::uint64_t k) { return values[k]; }, s, t, side, labels, counts, threads, tr);
}

search_tree_result push_relabel_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                        const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                        cut_side side, std::vector<unsigned char>& labels, int threads,
                                        trace* tr) {
    push_relabel_counts counts;
    return run(
        n, jc, ir, [logicals](std::uint64_t k) { return logicals[k] ? 1.0 : 0.0; }, s, t, side, labels,
        counts, threads, tr);
}

}  // namespace flow
