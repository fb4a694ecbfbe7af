#include "search_trees.h"

#include "../host/interrupt.h"
#include "whole_network.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace flow {

namespace {

using namespace whole;

// Parent codes of a vertex besides an arc position.
constexpr std::int32_t no_parent = -1;  // free: in neither tree
constexpr std::int32_t terminal = -2;   // hangs from s or t directly
constexpr std::int32_t orphan = -3;     // lost its parent arc, awaiting adoption

// Per-vertex state of the search trees.
struct tree_node {
    std::int32_t parent;  // arc of this vertex's list to its parent, or a code above
    std::int32_t next;    // active-queue link; -1: not active; itself: last
    std::int32_t stamp;   // when dist was last known to be right
    std::int32_t dist;    // distance to the tree's root (s or t)
    unsigned char sink;   // in t's tree (meaningful while parent != no_parent)
};

// Maximum flow by search trees, in three phases per augmentation: grow the
// trees from s and t through residual arcs until they touch, augment along
// the path found by its bottleneck, then adopt: re-hang or free the vertices
// whose tree arc saturated. Vertices wait their turn to grow in a queue of
// active vertices.
template <class C>
class tree_search {
public:
    tree_search(compact_network<C>& g, trace* tr)
        : g_(g), n_(static_cast<std::int32_t>(g.terminal.size())), nodes_(static_cast<std::size_t>(n_)),
          tr_(tr) {}

    void maximise();

private:
    using arc = typename compact_network<C>::arc;

    std::int32_t next_active();
    void make_orphan(std::int32_t v);
    std::int32_t grow(std::int32_t p);
    void augment(std::int32_t join);
    void adopt();

    compact_network<C>& g_;
    const std::int32_t n_;
    std::vector<tree_node> nodes_;
    std::int32_t head_ = -1, last_ = -1;  // the active queue
    std::vector<std::int32_t> orphans_;
    std::int32_t time_ = 0;  // the stamp of the latest adoption
    interrupt::countdown ticks_;
    trace* tr_;
    std::int64_t growths_ = 0, paths_ = 0, orphans_made_ = 0;
};

// Queues v as active unless it is queued. The phases hold the queue's ends
// (head, last) in locals while they run: the nodes are 32-bit integers too,
// and members would be reloaded after every write to a node.
inline void activate(tree_node* nd, std::int32_t& head, std::int32_t& last, std::int32_t v) {
    if (nd[v].next >= 0) return;
    nd[v].next = v;
    if (head < 0)
        head = v;
    else
        nd[last].next = v;
    last = v;
}

template <class C>
std::int32_t tree_search<C>::next_active() {
    tree_node* nd = nodes_.data();
    while (head_ >= 0) {
        const std::int32_t v = head_;
        head_ = nd[v].next == v ? -1 : nd[v].next;
        nd[v].next = -1;
        if (nd[v].parent != no_parent) return v;
    }
    return -1;
}

template <class C>
void tree_search<C>::make_orphan(std::int32_t v) {
    nodes_[static_cast<std::size_t>(v)].parent = orphan;
    orphans_.push_back(v);
    ++orphans_made_;
}

// Growth from p: join the free neighbours; stop at the other tree. Returns
// the arc from s's tree into t's, or -1 when p has no way on (it is passive
// then).
template <class C>
std::int32_t tree_search<C>::grow(std::int32_t p) {
    const arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    tree_node* nd = nodes_.data();
    std::int32_t head = head_, last = last_;
    const auto done = [&](std::int32_t join) {
        head_ = head;
        last_ = last;
        return join;
    };
    const tree_node P = nd[p];
    const std::int32_t end = first[p + 1];
    ticks_.tick(1 + end - first[p]);
    if (!P.sink) {
        for (std::int32_t a = first[p]; a < end; ++a) {
            if (!(A[a].cap > 0)) continue;
            tree_node& Q = nd[A[a].head];
            if (Q.parent == no_parent) {
                Q = tree_node{A[a].sister, Q.next, P.stamp, P.dist + 1, 0};
                activate(nd, head, last, A[a].head);
            } else if (Q.sink) {
                return done(a);
            } else if (Q.stamp <= P.stamp && Q.dist > P.dist) {
                Q.parent = A[a].sister;
                Q.stamp = P.stamp;
                Q.dist = P.dist + 1;
            }
        }
    } else {
        for (std::int32_t a = first[p]; a < end; ++a) {
            const std::int32_t b = A[a].sister;
            if (!(A[b].cap > 0)) continue;
            tree_node& Q = nd[A[a].head];
            if (Q.parent == no_parent) {
                Q = tree_node{b, Q.next, P.stamp, P.dist + 1, 1};
                activate(nd, head, last, A[a].head);
            } else if (!Q.sink) {
                return done(b);
            } else if (Q.stamp <= P.stamp && Q.dist > P.dist) {
                Q.parent = b;
                Q.stamp = P.stamp;
                Q.dist = P.dist + 1;
            }
        }
    }
    return done(-1);
}

// Augmentation along s ~> tail(join) -> head(join) ~> t by its bottleneck;
// the vertices whose tree arc (or terminal arc) saturates become orphans.
template <class C>
void tree_search<C>::augment(std::int32_t join) {
    arc* A = g_.arcs.data();
    C* term = g_.terminal.data();
    tree_node* nd = nodes_.data();
    const std::int32_t ms = A[A[join].sister].head, mt = A[join].head;
    C d = A[join].cap;
    std::int32_t v;
    for (v = ms; nd[v].parent != terminal; v = A[nd[v].parent].head)
        d = std::min(d, A[A[nd[v].parent].sister].cap);
    d = std::min(d, term[v]);
    for (v = mt; nd[v].parent != terminal; v = A[nd[v].parent].head) d = std::min(d, A[nd[v].parent].cap);
    d = std::min(d, static_cast<C>(-term[v]));

    A[join].cap -= d;
    A[A[join].sister].cap += d;
    for (v = ms;;) {
        const std::int32_t e = nd[v].parent;
        if (e == terminal) {
            term[v] -= d;
            if (term[v] == 0) make_orphan(v);
            break;
        }
        A[e].cap += d;
        const std::int32_t up = A[e].head;
        A[A[e].sister].cap -= d;
        if (A[A[e].sister].cap == 0) make_orphan(v);
        v = up;
    }
    for (v = mt;;) {
        const std::int32_t e = nd[v].parent;
        if (e == terminal) {
            term[v] += d;
            if (term[v] == 0) make_orphan(v);
            break;
        }
        A[A[e].sister].cap += d;
        const std::int32_t up = A[e].head;
        A[e].cap -= d;
        if (A[e].cap == 0) make_orphan(v);
        v = up;
    }
    g_.flow += d;
}

// Adoption: a new parent whose own way up ends at the root, nearest first;
// otherwise the orphan leaves its tree and frees its children. Orphans
// nearest the roots go first, so that those below them find their old ways
// up again rather than leaving the tree.
template <class C>
void tree_search<C>::adopt() {
    const arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    tree_node* nd = nodes_.data();
    std::reverse(orphans_.begin(), orphans_.end());
    if (++time_ == std::numeric_limits<std::int32_t>::max()) {
        for (std::int32_t u = 0; u < n_; ++u) nd[u].stamp = 0;
        time_ = 1;
    }
    const std::int32_t time = time_;
    std::int32_t head = head_, last = last_;
    for (std::size_t o = 0; o < orphans_.size(); ++o) {
        const std::int32_t x = orphans_[o];
        const bool sink = nd[x].sink;
        const std::int32_t xe = first[x + 1];
        ticks_.tick(1 + xe - first[x]);  // its arcs; the ways up end at stamped nodes
        std::int32_t best = -1, best_dist = std::numeric_limits<std::int32_t>::max();
        for (std::int32_t a = first[x]; a < xe; ++a) {
            if (!((sink ? A[a].cap : A[A[a].sister].cap) > 0)) continue;
            const std::int32_t q = A[a].head;
            if (nd[q].parent == no_parent || nd[q].sink != sink) continue;
            std::int32_t dist = 0, j = q;
            bool rooted;
            for (;;) {
                tree_node& J = nd[j];
                if (J.stamp == time) {
                    dist += J.dist;
                    rooted = true;
                    break;
                }
                ++dist;
                if (J.parent == terminal) {
                    J.stamp = time;
                    J.dist = 1;
                    rooted = true;
                    break;
                }
                if (J.parent == orphan) {
                    rooted = false;
                    break;
                }
                j = A[J.parent].head;
            }
            if (!rooted) continue;
            if (dist < best_dist) {
                best = a;
                best_dist = dist;
            }
            for (j = q; nd[j].stamp != time; j = A[nd[j].parent].head) {
                nd[j].stamp = time;
                nd[j].dist = dist--;
            }
        }
        if (best >= 0) {
            nd[x].parent = best;
            nd[x].stamp = time;
            nd[x].dist = best_dist + 1;
            continue;
        }
        for (std::int32_t a = first[x]; a < xe; ++a) {
            const std::int32_t q = A[a].head;
            tree_node& Q = nd[q];
            if (Q.parent == no_parent || Q.sink != sink) continue;
            if ((sink ? A[a].cap : A[A[a].sister].cap) > 0) activate(nd, head, last, q);
            if (Q.parent >= 0 && A[Q.parent].head == x) make_orphan(q);
        }
        nd[x].parent = no_parent;
    }
    head_ = head;
    last_ = last;
    orphans_.clear();
}

template <class C>
void tree_search<C>::maximise() {
    const C* term = g_.terminal.data();
    tree_node* nd = nodes_.data();
    for (std::int32_t v = 0; v < n_; ++v) {
        nd[v] = tree_node{no_parent, -1, 0, 0, 0};
        if (term[v] != 0) {
            nd[v].parent = terminal;
            nd[v].sink = term[v] < 0;
            nd[v].dist = 1;
            activate(nd, head_, last_, v);
        }
    }
    std::int32_t current = -1;  // grows again after its augmentation
    for (;;) {
        std::int32_t p = -1;
        if (current >= 0) {
            nd[current].next = -1;
            if (nd[current].parent != no_parent) p = current;
            current = -1;
        }
        if (p < 0) {
            p = next_active();
            if (p < 0) break;
        }
        const std::int32_t join = grow(p);
        ++growths_;
        if (join < 0) continue;  // p is passive now
        nd[p].next = p;          // active, though not queued
        current = p;
        augment(join);
        ++paths_;
        adopt();
    }
    if (tr_) {
        tr_->growths = growths_;
        tr_->paths = paths_;
        tr_->orphans = orphans_made_;
    }
}

// The search trees on a built network.
auto search_trees(trace* tr) {
    return [tr](auto& g) {
        using C = typename std::decay_t<decltype(g)>::cap_type;
        tree_search<C>(g, tr).maximise();
    };
}

}  // namespace

std::int64_t search_tree_network_arcs(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                      const double* values, std::int32_t s, std::int32_t t, int threads) {
    auto value = [values](std::uint64_t k) { return values[k]; };
    census c;
    if (!take_census(n, jc, ir, value, static_cast<std::uint64_t>(s), static_cast<std::uint64_t>(t), c,
                     threads))
        return -1;
    const std::int64_t limit = cut_limit(c);
    return with_compact_network(limit, [&](auto& g) {
        convert(g, n, jc, ir, value, s, t, c, limit, threads);
        return static_cast<std::int64_t>(g.arcs.size());
    });
}

search_tree_result search_tree_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                       const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                       std::vector<unsigned char>& labels, int threads, trace* tr) {
    if (tr) tr->engine = "search trees";
    return whole::solve(
        n, jc, ir, [values](std::uint64_t k) { return values[k]; }, s, t, side, labels, search_trees(tr),
        threads, tr);
}

search_tree_result search_tree_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                       const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                       cut_side side, std::vector<unsigned char>& labels, int threads,
                                       trace* tr) {
    if (tr) tr->engine = "search trees";
    return whole::solve(
        n, jc, ir, [logicals](std::uint64_t k) { return logicals[k] ? 1.0 : 0.0; }, s, t, side, labels,
        search_trees(tr), threads, tr);
}

}  // namespace flow
