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
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace flow {

namespace {

using namespace whole;

// Global relabelling comes after work of about (relabel_cost_per_vertex
// · n + m) / update_share, a relabelling counting relabel_overhead plus
// the arcs it scans.
constexpr std::int64_t relabel_cost_per_vertex = 6;
constexpr std::int64_t relabel_overhead = 12;
constexpr std::int64_t update_share = 2;  // work per unit of (6n + m) that triggers an update

// The run on g. Where `folded`, a vertex's excess lives in its terminal
// entry, which then means excess where positive and minus the residual
// capacity into t otherwise (the capacities of C must hold all that leaves
// s, more than any vertex ever holds); otherwise excesses are 64-bit, in an
// array of their own, and the terminal entry keeps the residual into t.
// Either way a push into a vertex with a residual arc into t (label 1)
// passes on into t at once what that arc takes, so no vertex with excess
// has such an arc and only the rest makes it active.
//
// Per-vertex state lives in one array per field, so that a scan of labels
// reads 4 bytes a neighbour, all of it unset until written and its pages
// asked for at once (fresh pages cost a fault each; the build's counts,
// which the network no longer needs, serve as the current arcs, and the
// bucket links go on to the labelling as its queue); the buckets (per label, an active
// stack and a doubly linked list of the other vertices) are set up only up
// to the highest label the run has used, and the global relabelling's
// breadth-first search takes each level from its bucket, with no queue of
// its own.
template <class C, bool folded>
class preflow {
public:
    using excess_type = std::conditional_t<folded, C, std::int64_t>;

    preflow(compact_network<C>& g, push_relabel_counts& counts)
        : g_(g), counts_(counts), n_(static_cast<std::int32_t>(g.terminal.size())),
          current_(g.take_spare(static_cast<std::size_t>(n_))),
          label_(unset_whole<std::int32_t>(static_cast<std::size_t>(n_))),
          next_(unset_whole<std::int32_t>(static_cast<std::size_t>(n_))),
          prev_(unset_whole<std::int32_t>(static_cast<std::size_t>(n_))),
          excess_(unset_whole<excess_type>(folded ? 0 : static_cast<std::size_t>(n_))),
          buckets_(unset<bucket>(static_cast<std::size_t>(n_) + 1)) {}

    // The maximum preflow; then the vertices that kept excess are those
    // with a positive terminal entry, and n ints go back to g.spare.
    void maximise();

private:
    using arc = typename compact_network<C>::arc;
    struct bucket {
        std::int32_t active;    // vertices with excess, a stack through next_; -1: none
        std::int32_t inactive;  // the others, doubly linked through next_ and prev_
    };

    void global_relabel(bool fresh);
    void discharge(std::int32_t v);
    void gap(std::int32_t d);

    excess_type excess(std::int32_t v) const {
        if constexpr (folded) {
            const C y = g_.terminal[static_cast<std::size_t>(v)];
            return y > 0 ? y : 0;
        } else {
            return excess_.get()[v];
        }
    }
    void set_excess(std::int32_t v, excess_type e) {
        if constexpr (folded)
            g_.terminal[static_cast<std::size_t>(v)] = e;
        else
            excess_.get()[v] = e;
    }
    // w gains delta: into t what its arc there takes, the rest as excess.
    // True where w had no excess and now has.
    bool receive(std::int32_t w, C delta) {
        C& y = g_.terminal[static_cast<std::size_t>(w)];
        if constexpr (folded) {
            const C before = y;
            y = static_cast<C>(y + delta);
            if (before >= 0) return before == 0;
            const C into_t = delta < -before ? delta : static_cast<C>(-before);
            g_.flow += into_t;
            ++counts_.pushes;
            return y > 0;
        } else {
            if (y < 0) {
                const C into_t = delta < -y ? delta : static_cast<C>(-y);
                y = static_cast<C>(y + into_t);
                g_.flow += into_t;
                ++counts_.pushes;
                delta = static_cast<C>(delta - into_t);
                if (delta == 0) return false;
            }
            std::int64_t& e = excess_.get()[w];
            e += delta;
            return e == delta;
        }
    }

    // Buckets 0 .. d set up.
    void reach(std::int32_t d) {
        bucket* B = buckets_.get();
        while (ready_ < d) B[++ready_] = bucket{-1, -1};
    }
    // v, just given label d (set up), into its bucket.
    void place(std::int32_t v, std::int32_t d) {
        bucket& b = buckets_.get()[d];
        if (excess(v) > 0) {
            next_.get()[v] = b.active;
            b.active = v;
            if (d > amax_) amax_ = d;
        } else {
            add_inactive(v, d);
        }
        if (d > dmax_) dmax_ = d;
    }
    void add_inactive(std::int32_t v, std::int32_t d) {
        std::int32_t* next = next_.get();
        std::int32_t* prev = prev_.get();
        std::int32_t& head = buckets_.get()[d].inactive;
        next[v] = head;
        prev[v] = -1;
        if (head >= 0) prev[head] = v;
        head = v;
    }
    // w (label d) gains excess: from its inactive list onto its active stack.
    void make_active(std::int32_t w, std::int32_t d) {
        std::int32_t* next = next_.get();
        std::int32_t* prev = prev_.get();
        bucket& b = buckets_.get()[d];
        const std::int32_t after = next[w], before = prev[w];
        if (before >= 0)
            next[before] = after;
        else
            b.inactive = after;
        if (after >= 0) prev[after] = before;
        next[w] = b.active;
        b.active = w;
        if (d > amax_) amax_ = d;
    }

    compact_network<C>& g_;
    push_relabel_counts& counts_;
    const std::int32_t n_;                     // label n_: cannot reach t
    zeroed_counts<std::int32_t> current_;      // next arc to try
    zeroed_counts<std::int32_t> label_;        // distance labels, 1 .. n_
    zeroed_counts<std::int32_t> next_, prev_;  // bucket lists
    zeroed_counts<excess_type> excess_;        // where not folded
    zeroed_counts<bucket> buckets_;            // per label; set up to ready_
    std::int32_t ready_ = -1;
    std::int32_t amax_ = 0;  // no active vertex above
    std::int32_t dmax_ = 0;  // no vertex below n_ above
    std::int64_t work_ = 0, budget_ = 0;
    interrupt::countdown ticks_;
};

// Exact distances to t in the residual network, by a breadth-first search
// backwards from the vertices with residual arcs into t, level by level:
// each level is read from its bucket while the next one fills. The vertices
// it does not reach get n_ (already theirs where `fresh`).
template <class C, bool folded>
void preflow<C, folded>::global_relabel(bool fresh) {
    const arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    const C* term = g_.terminal.data();
    std::int32_t* label = label_.get();
    std::int32_t* current = current_.get();
    std::int32_t* next = next_.get();
    std::int32_t* prev = prev_.get();
    bucket* B = buckets_.get();
    const std::int32_t n = n_;
    ++counts_.global_relabels;
    if (!fresh) std::fill(label, label + n, n);
    for (std::int32_t d = 0; d <= ready_; ++d) B[d] = bucket{-1, -1};
    ticks_.tick(n);
    std::int32_t amax = 0, dmax = 0;
    // The level being filled, its lists' heads kept here until it is full.
    std::int32_t active = -1, inactive = -1;
    auto put = [&](std::int32_t v) {
        if (excess(v) > 0) {
            next[v] = active;
            active = v;
        } else {
            next[v] = inactive;
            prev[v] = -1;
            if (inactive >= 0) prev[inactive] = v;
            inactive = v;
        }
    };
    // The level filled is d: into its bucket (set up).
    auto close = [&](std::int32_t d) {
        if (active < 0 && inactive < 0) return false;
        B[d] = bucket{active, inactive};
        if (active >= 0) amax = d;
        dmax = d;
        active = inactive = -1;
        return true;
    };
    reach(1);
    for (std::int32_t v = 0; v < n; ++v)
        if (term[v] < 0) {
            label[v] = 1;
            current[v] = first[v];
            put(v);
        }
    for (std::int32_t d = 1; close(d); ++d) {
        reach(d + 1);
        const bucket level = B[d];
        std::int64_t scanned = 0;
        for (const std::int32_t head : {level.active, level.inactive})
            for (std::int32_t u = head; u >= 0; u = next[u]) {
                const std::int32_t end = first[u + 1];
                scanned += 1 + end - first[u];
                for (std::int32_t a = first[u]; a < end; ++a) {
                    const std::int32_t w = A[a].head;
                    if (label[w] == n && A[A[a].sister].cap > 0) {
                        label[w] = d + 1;
                        current[w] = first[w];
                        put(w);
                    }
                }
            }
        ticks_.tick(scanned);
    }
    amax_ = amax;
    dmax_ = dmax;
    work_ = 0;
}

// The vertices above label d (none of them active) can no longer reach t.
template <class C, bool folded>
void preflow<C, folded>::gap(std::int32_t d) {
    std::int32_t* label = label_.get();
    const std::int32_t* next = next_.get();
    bucket* B = buckets_.get();
    for (std::int32_t l = d + 1; l <= dmax_; ++l) {
        std::uint64_t lifted = 0;
        for (std::int32_t v = B[l].inactive; v >= 0; v = next[v]) {
            label[v] = n_;
            ++lifted;
        }
        counts_.gap_vertices += lifted;
        ticks_.tick(static_cast<std::int64_t>(lifted));
        B[l].inactive = -1;
    }
    ++counts_.gaps;
    ticks_.tick(dmax_ - d);
    dmax_ = d - 1;
}

// Pushes v's excess along admissible arcs (into a vertex one label lower),
// relabelling v when it has none left, until the excess is gone or v cannot
// reach t. v is in no bucket meanwhile, and no active vertex has a higher
// label; v has no residual arc into t (see receive).
template <class C, bool folded>
void preflow<C, folded>::discharge(std::int32_t v) {
    arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    std::int32_t* label = label_.get();
    excess_type e = excess(v);
    std::int32_t d = label[v];
    const std::int32_t begin = first[v], end = first[v + 1];
    std::int32_t a = current_.get()[v];
    // Along admissible arc b (into label d - 1).
    auto push = [&](std::int32_t b) {
        const C cap = A[b].cap;
        const std::int32_t w = A[b].head;
        const C delta = e < cap ? static_cast<C>(e) : cap;
        A[b].cap = static_cast<C>(cap - delta);
        A[A[b].sister].cap = static_cast<C>(A[A[b].sister].cap + delta);
        if (receive(w, delta)) make_active(w, d - 1);
        e = static_cast<excess_type>(e - delta);
        ++counts_.pushes;
    };
    for (;;) {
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
        const bucket here = buckets_.get()[d];
        if (here.active < 0 && here.inactive < 0) {
            gap(d);
            label[v] = n_;
            set_excess(v, e);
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
            set_excess(v, e);
            return;
        }
        ++counts_.relabels;
        d = lowest + 1;
        a = first_lowest;
        if (d > dmax_) {
            reach(d);
            dmax_ = d;
        }
        push(widest);
        if (e == 0) break;
    }
    label[v] = d;
    set_excess(v, 0);
    current_.get()[v] = a;
    add_inactive(v, d);
}

template <class C, bool folded>
void preflow<C, folded>::maximise() {
    C* term = g_.terminal.data();
    std::int32_t* label = label_.get();
    // The preflow fills every arc out of s (what goes on to t went at the
    // build): a positive terminal entry is the vertex's excess.
    for (std::int32_t v = 0; v < n_; ++v) {
        label[v] = n_;
        if constexpr (!folded) {
            excess_.get()[v] = term[v] > 0 ? term[v] : 0;
            if (term[v] > 0) term[v] = 0;
        }
    }
    budget_ = update_share * (relabel_cost_per_vertex * static_cast<std::int64_t>(n_) +
                              static_cast<std::int64_t>(g_.arcs.size()) / 2);
    global_relabel(true);
    bucket* B = buckets_.get();
    while (amax_ > 0) {
        const std::int32_t v = B[amax_].active;
        if (v < 0) {
            --amax_;
            continue;
        }
        B[amax_].active = next_.get()[v];
        ++counts_.discharges;
        discharge(v);
        if (work_ > budget_) global_relabel(false);
    }
    // The source side's seeds: the vertices that kept excess (see above).
    if constexpr (!folded)
        for (std::int32_t v = 0; v < n_; ++v)
            if (excess_.get()[v] > 0) term[v] = 1;
    g_.leave_spare(std::move(next_), static_cast<std::size_t>(n_));
}

// The run on g, folded where the capacities hold all that leaves s (which,
// by whole::sums_fit, 64-bit ones always do).
template <class C>
void maximise_preflow(compact_network<C>& g, push_relabel_counts& counts) {
    bool fits = true;
    if constexpr (sizeof(C) < sizeof(std::int64_t)) {
        std::int64_t out_of_s = 0;
        for (const C c : g.terminal)
            if (c > 0) {
                out_of_s += c;
                if (out_of_s > std::numeric_limits<C>::max() / 2) {
                    fits = false;
                    break;
                }
            }
    }
    if (fits)
        preflow<C, true>(g, counts).maximise();
    else if constexpr (sizeof(C) < sizeof(std::int64_t))
        preflow<C, false>(g, counts).maximise();
}

template <class Value>
search_tree_result run(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
                       std::int32_t s, std::int32_t t, cut_side side, std::vector<unsigned char>& labels,
                       push_relabel_counts& counts, int threads = 1, trace* tr = nullptr) {
    counts = push_relabel_counts{};
    if (tr) tr->engine = "push-relabel";
    const search_tree_result r = whole::solve(
        n, jc, ir, value, s, t, side, labels,
        [&counts](auto& g) { maximise_preflow(g, counts); }, threads, tr);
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
