#include "search_trees.h"

#include "../host/interrupt.h"
#include "network.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flow {

namespace {

constexpr double exact_below = 9007199254740992.0;              // 2^53
constexpr std::uint64_t most_entries = std::uint64_t(1) << 30;  // arc positions stay 32-bit
constexpr double infinity = std::numeric_limits<double>::infinity();

// Parent codes of a vertex besides an arc position.
constexpr std::int32_t no_parent = -1;  // free: in neither tree
constexpr std::int32_t terminal = -2;   // hangs from s or t directly
constexpr std::int32_t orphan = -3;     // lost its parent arc, awaiting adoption

// The compact network: per vertex its arcs in one array, each arc with its
// residual capacity and the position of its opposite arc; s and t have no
// arcs, their arcs live on as terminal[v] (> 0: residual from s; < 0: minus
// the residual to t).
template <class C>
struct tree_network {
    struct arc {
        std::int32_t head;
        std::int32_t sister;
        C cap;
    };
    std::vector<std::int32_t> first;  // n + 1
    std::vector<arc, uninitialised_allocator<arc>> arcs;
    std::vector<C> terminal;
    std::int64_t flow = 0;  // pushed on s -> t and s -> v -> t directly
};

// The work of columns j .. j + 1023: `per` units per column and per entry,
// counted once per 1024 columns.
std::int64_t columns_work(std::uint64_t n, const std::uint64_t* jc, std::uint64_t j, std::int64_t per) {
    const std::uint64_t next = n - j > 1024 ? j + 1024 : n;
    return per * static_cast<std::int64_t>(next - j + jc[next] - jc[j]);
}

// What the first pass over the entries finds.
struct census {
    double finite = 0;  // sum of the finite usable values
    double out_of_s = 0, into_t = 0;
    bool has_infinite = false;
};

template <class Value>
bool take_census(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
                 std::uint64_t s, std::uint64_t t, census& c) {
    if (jc[n] >= most_entries) return false;
    interrupt::countdown ticks;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 1));
        std::uint64_t previous = 0;
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) {
            const std::uint64_t i = ir[k];
            if (i < previous) return false;
            previous = i;
            const double v = value(k);
            if (!(v > 0)) continue;
            if (v == infinity) {
                c.has_infinite = true;
            } else {
                if (v != std::floor(v)) return false;
                c.finite += v;  // exact: whole numbers below 2^53
                if (c.finite >= exact_below) return false;
            }
            if (i == s && j != s) c.out_of_s += v;
            if (j == t && i != t) c.into_t += v;
        }
    }
    return true;
}

// Builds g from the matrix with every capacity cut to `limit`, which exceeds
// the capacity of some cut (so of every minimum cut) and so changes none.
template <class C, class Value>
void build(tree_network<C>& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
           std::int32_t s, std::int32_t t, std::int64_t limit) {
    auto capped = [limit](double v) {
        return v >= static_cast<double>(limit) ? limit : static_cast<std::int64_t>(v);
    };
    auto add = [limit](std::int64_t a, std::int64_t b) { return std::min(a + b, limit); };
    const std::int32_t vertices = static_cast<std::int32_t>(n);

    // Arcs between two inner vertices, by head (as stored) and by tail.
    std::vector<std::int32_t> in_first(n + 1), out_first(n + 1, 0);
    std::vector<std::int32_t> in_node, out_node;
    std::vector<C> in_cap, out_cap;
    std::vector<std::int64_t> from_s(n, 0), to_t(n, 0);
    in_node.reserve(jc[n]);
    in_cap.reserve(jc[n]);
    interrupt::countdown ticks;
    for (std::int32_t j = 0; j < vertices; ++j) {
        if (j % 1024 == 0) ticks.tick(columns_work(n, jc, static_cast<std::uint64_t>(j), 2));
        in_first[j] = static_cast<std::int32_t>(in_node.size());
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) {
            const std::int32_t i = static_cast<std::int32_t>(ir[k]);
            const double v = value(k);
            if (!(v > 0) || i == j || j == s || i == t) continue;  // never on a cut's crossing
            const std::int64_t c = capped(v);
            if (i == s && j == t)
                g.flow += c;
            else if (i == s)
                from_s[j] = add(from_s[j], c);
            else if (j == t)
                to_t[i] = add(to_t[i], c);
            else {
                in_node.push_back(i);
                in_cap.push_back(static_cast<C>(c));
                ++out_first[i + 1];
            }
        }
    }
    in_first[n] = static_cast<std::int32_t>(in_node.size());
    for (std::uint64_t u = 0; u < n; ++u) out_first[u + 1] += out_first[u];
    {
        out_node.resize(in_node.size());
        out_cap.resize(in_node.size());
        std::vector<std::int32_t> at(out_first.begin(), out_first.end() - 1);
        for (std::int32_t j = 0; j < vertices; ++j) {
            if (j % 1024 == 0)
                ticks.tick(columns_work(n, jc, static_cast<std::uint64_t>(j), 4));  // scattered writes
            for (std::int32_t k = in_first[j]; k < in_first[j + 1]; ++k) {
                const std::int32_t p = at[in_node[k]]++;
                out_node[p] = j;
                out_cap[p] = in_cap[k];
            }
        }
    }

    // Terminal arcs: push what goes s -> v -> t at once.
    g.terminal.resize(n);
    for (std::uint64_t v = 0; v < n; ++v) {
        const std::int64_t both = std::min(from_s[v], to_t[v]);
        g.flow += both;
        g.terminal[v] = static_cast<C>(from_s[v] - to_t[v]);
    }
    std::vector<std::int64_t>().swap(from_s);
    std::vector<std::int64_t>().swap(to_t);

    // One arc pair per pair of neighbours {v, w}: lists ascend by neighbour,
    // so merging v's column and row visits them in order. f(w, v->w, w->v)
    // for each neighbour w above v.
    auto neighbours_above = [&](std::int32_t v, auto&& f) {
        std::int32_t p = in_first[v], pe = in_first[v + 1];
        std::int32_t q = out_first[v], qe = out_first[v + 1];
        while (p < pe && in_node[p] < v) ++p;
        while (q < qe && out_node[q] < v) ++q;
        while (p < pe || q < qe) {
            const std::int32_t w = q == qe   ? in_node[p]
                                   : p == pe ? out_node[q]
                                             : std::min(in_node[p], out_node[q]);
            std::int64_t forward = 0, backward = 0;
            for (; q < qe && out_node[q] == w; ++q) forward = add(forward, out_cap[q]);
            for (; p < pe && in_node[p] == w; ++p) backward = add(backward, in_cap[p]);
            f(w, forward, backward);
        }
    };
    g.first.assign(n + 1, 0);
    for (std::int32_t v = 0; v < vertices; ++v)
        neighbours_above(v, [&](std::int32_t w, std::int64_t, std::int64_t) {
            ++g.first[v + 1];
            ++g.first[w + 1];
        });
    for (std::uint64_t u = 0; u < n; ++u) g.first[u + 1] += g.first[u];
    g.arcs.resize(static_cast<std::size_t>(g.first[n]));
    std::vector<std::int32_t> at(g.first.begin(), g.first.end() - 1);
    auto* arcs = g.arcs.data();
    for (std::int32_t v = 0; v < vertices; ++v)
        neighbours_above(v, [&](std::int32_t w, std::int64_t forward, std::int64_t backward) {
            const std::int32_t a = at[v]++, b = at[w]++;
            arcs[a] = {w, b, static_cast<C>(forward)};
            arcs[b] = {v, a, static_cast<C>(backward)};
        });
}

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
    explicit tree_search(tree_network<C>& g)
        : g_(g), n_(static_cast<std::int32_t>(g.terminal.size())), nodes_(static_cast<std::size_t>(n_)) {}

    void maximise();

private:
    using arc = typename tree_network<C>::arc;

    std::int32_t next_active();
    void make_orphan(std::int32_t v);
    std::int32_t grow(std::int32_t p);
    void augment(std::int32_t join);
    void adopt();

    tree_network<C>& g_;
    const std::int32_t n_;
    std::vector<tree_node> nodes_;
    std::int32_t head_ = -1, last_ = -1;  // the active queue
    std::vector<std::int32_t> orphans_;
    std::int32_t time_ = 0;  // the stamp of the latest adoption
    interrupt::countdown ticks_;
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
            if ((term[v] -= d) == 0) make_orphan(v);
            break;
        }
        A[e].cap += d;
        const std::int32_t up = A[e].head;
        if ((A[A[e].sister].cap -= d) == 0) make_orphan(v);
        v = up;
    }
    for (v = mt;;) {
        const std::int32_t e = nd[v].parent;
        if (e == terminal) {
            if ((term[v] += d) == 0) make_orphan(v);
            break;
        }
        A[A[e].sister].cap += d;
        const std::int32_t up = A[e].head;
        if ((A[e].cap -= d) == 0) make_orphan(v);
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
        if (p < 0 && (p = next_active()) < 0) break;
        const std::int32_t join = grow(p);
        if (join < 0) continue;  // p is passive now
        nd[p].next = p;          // active, though not queued
        current = p;
        augment(join);
        adopt();
    }
}

// One side of the cut on the residual network: reaching t (sink) or
// reachable from s.
template <bool sink, class C>
void label(const tree_network<C>& g, std::int32_t s, std::int32_t t, std::vector<unsigned char>& labels) {
    const std::size_t n = g.terminal.size();
    const auto* A = g.arcs.data();
    labels.assign(n, 0);
    std::vector<std::int32_t> queue(n);
    std::size_t head = 0, tail = 0;
    const std::int32_t root = sink ? t : s;
    labels[root] = 1;
    for (std::size_t v = 0; v < n; ++v)
        if (sink ? g.terminal[v] < 0 : g.terminal[v] > 0) {
            labels[v] = 1;
            queue[tail++] = static_cast<std::int32_t>(v);
        }
    interrupt::countdown ticks;
    while (head < tail) {
        const std::int32_t u = queue[head++];
        ticks.tick(g.first[u + 1] - g.first[u]);  // the arcs looked at
        for (std::int32_t a = g.first[u]; a < g.first[u + 1]; ++a) {
            const std::int32_t w = A[a].head;
            if (labels[w]) continue;
            if ((sink ? A[A[a].sister].cap : A[a].cap) > 0) {
                labels[w] = 1;
                queue[tail++] = w;
            }
        }
    }
}

template <class C, class Value>
search_tree_result solve(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
                         std::int32_t s, std::int32_t t, cut_side side, std::int64_t limit,
                         std::vector<unsigned char>& labels) {
    tree_network<C> g;
    build(g, n, jc, ir, value, s, t, limit);
    tree_search<C>(g).maximise();
    // The limit exceeds every cut without infinite arcs: a flow reaching it
    // crosses one made of infinite arcs only.
    if (g.flow >= limit) return search_tree_result{search_tree_outcome::unbounded, infinity};
    if (side == cut_side::sink)
        label<true>(g, s, t, labels);
    else
        label<false>(g, s, t, labels);
    return search_tree_result{search_tree_outcome::finished, static_cast<double>(g.flow)};
}

template <class Value>
search_tree_result dispatch(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
                            std::int32_t s, std::int32_t t, cut_side side,
                            std::vector<unsigned char>& labels) {
    labels.clear();
    census c;
    if (!take_census(n, jc, ir, value, static_cast<std::uint64_t>(s), static_cast<std::uint64_t>(t), c))
        return search_tree_result{search_tree_outcome::declined, 0.0};
    // Without a path of infinite arcs the maximum flow is at most the
    // finite sum (cut at what s reaches through infinite arcs) and at most
    // each trivial cut.
    const double bound = std::min({c.finite, c.out_of_s, c.into_t});
    const std::int64_t limit = static_cast<std::int64_t>(bound) + 1;
    // A pair of opposite arcs holds up to 2 * limit.
    if (limit <= std::numeric_limits<std::int32_t>::max() / 2)
        return solve<std::int32_t>(n, jc, ir, value, s, t, side, limit, labels);
    return solve<std::int64_t>(n, jc, ir, value, s, t, side, limit, labels);
}

}  // namespace

std::int64_t search_tree_network_arcs(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                      const double* values, std::int32_t s, std::int32_t t) {
    auto value = [values](std::uint64_t k) { return values[k]; };
    census c;
    if (!take_census(n, jc, ir, value, static_cast<std::uint64_t>(s), static_cast<std::uint64_t>(t), c))
        return -1;
    const std::int64_t limit = static_cast<std::int64_t>(std::min({c.finite, c.out_of_s, c.into_t})) + 1;
    if (limit <= std::numeric_limits<std::int32_t>::max() / 2) {
        tree_network<std::int32_t> g;
        build(g, n, jc, ir, value, s, t, limit);
        return static_cast<std::int64_t>(g.arcs.size());
    }
    tree_network<std::int64_t> g;
    build(g, n, jc, ir, value, s, t, limit);
    return static_cast<std::int64_t>(g.arcs.size());
}

search_tree_result search_tree_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                       const double* values, std::int32_t s, std::int32_t t, cut_side side,
                                       std::vector<unsigned char>& labels) {
    return dispatch(
        n, jc, ir, [values](std::uint64_t k) { return values[k]; }, s, t, side, labels);
}

search_tree_result search_tree_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                       const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                       cut_side side, std::vector<unsigned char>& labels) {
    return dispatch(
        n, jc, ir, [logicals](std::uint64_t k) { return logicals[k] ? 1.0 : 0.0; }, s, t, side, labels);
}

}  // namespace flow
