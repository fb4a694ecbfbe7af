#include "search_trees.h"

#include "../host/interrupt.h"
#include "whole_network.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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
    std::int32_t up;      // the parent, the head of that arc (while parent >= 0): the
                          // walks up the tree read no arcs
    std::int32_t next;    // active-queue link; -1: not active; itself: last
    std::int32_t stamp;   // when dist was last known to be right
    std::int32_t dist;    // distance to the tree's root (s or t)
    unsigned char sink;   // in t's tree (meaningful while parent != no_parent)
};

// Thrown on a helper's part when the caller's part has left early.
struct part_stopped {};

// The countdown of one run: on the calling thread it asks the host, on a
// helper it looks at the flag the caller raises when it leaves early.
class run_ticks {
public:
    run_ticks(bool caller, const std::atomic<bool>* stop) : caller_(caller), stop_(stop) {}

    void tick(std::int64_t work) {
        left_ -= work;
        if (left_ < 0) refill();
    }

private:
    INTERRUPT_COLD void refill() {
        left_ = interrupt::every;
        if (caller_) {
#if INTERRUPT_POLLS
            interrupt::poll();
#endif
        } else if (stop_ && stop_->load(std::memory_order_relaxed)) {
            throw part_stopped();
        }
    }

    std::int64_t left_ = interrupt::every;
    bool caller_;
    const std::atomic<bool>* stop_;
};

// Maximum flow by search trees, in three phases per augmentation: grow the
// trees from s and t through residual arcs until they touch, augment along
// the path found by its bottleneck, then adopt: re-hang or free the vertices
// whose tree arc saturated. Vertices wait their turn to grow in a queue of
// active vertices.
//
// With Region, the run keeps to the vertices lo .. hi - 1 and the arcs
// between them, as if the others were absent: runs on disjoint regions touch
// disjoint nodes and arcs (an arc to another region is only read, and no
// run writes one), so they may run side by side. Each leaves a flow of the
// whole network, with no augmenting path left inside its region.
template <class C, bool Region>
class tree_search {
public:
    tree_search(compact_network<C>& g, tree_node* nodes, std::int32_t lo, std::int32_t hi, run_ticks ticks)
        : g_(g), nodes_(nodes), lo_(lo), hi_(hi), ticks_(ticks) {}

    // From no trees: every vertex with a terminal capacity hangs from s or t.
    void maximise();
    // From the trees that runs on regions left (the nodes as they left
    // them, every stamp below `time`): `active` holds their vertices with an
    // arc to another region, the only ones that may still grow.
    void maximise_from(std::int32_t time, const std::vector<std::int32_t>& active);
    // The vertices of the region's trees with an arc out of the region.
    void boundary(std::vector<std::int32_t>& out) const;

    std::int32_t time() const { return time_; }
    std::int64_t flow = 0;  // pushed by this run
    std::int64_t growths = 0, paths = 0, orphans_made = 0;

private:
    using arc = typename compact_network<C>::arc;

    bool inside(std::int32_t v) const {
        return !Region || static_cast<std::uint32_t>(v - lo_) < static_cast<std::uint32_t>(hi_ - lo_);
    }
    std::int32_t next_active();
    void make_orphan(std::int32_t v);
    std::int32_t grow(std::int32_t p);
    void augment(std::int32_t join);
    void adopt();
    void run();

    compact_network<C>& g_;
    tree_node* nodes_;
    const std::int32_t lo_, hi_;
    std::int32_t head_ = -1, last_ = -1;  // the active queue
    std::vector<std::int32_t> orphans_;
    std::int32_t time_ = 0;  // the stamp of the latest adoption
    run_ticks ticks_;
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

template <class C, bool Region>
std::int32_t tree_search<C, Region>::next_active() {
    tree_node* nd = nodes_;
    while (head_ >= 0) {
        const std::int32_t v = head_;
        head_ = nd[v].next == v ? -1 : nd[v].next;
        nd[v].next = -1;
        if (nd[v].parent != no_parent) return v;
    }
    return -1;
}

template <class C, bool Region>
void tree_search<C, Region>::make_orphan(std::int32_t v) {
    nodes_[v].parent = orphan;
    orphans_.push_back(v);
    ++orphans_made;
}

// Growth from p: join the free neighbours; stop at the other tree. Returns
// the arc from s's tree into t's, or -1 when p has no way on (it is passive
// then).
template <class C, bool Region>
std::int32_t tree_search<C, Region>::grow(std::int32_t p) {
    const arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    tree_node* nd = nodes_;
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
            if (!(A[a].cap > 0) || !inside(A[a].head)) continue;
            tree_node& Q = nd[A[a].head];
            if (Q.parent == no_parent) {
                Q = tree_node{A[a].sister, p, Q.next, P.stamp, P.dist + 1, 0};
                activate(nd, head, last, A[a].head);
            } else if (Q.sink) {
                return done(a);
            } else if (Q.stamp <= P.stamp && Q.dist > P.dist) {
                Q.parent = A[a].sister;
                Q.up = p;
                Q.stamp = P.stamp;
                Q.dist = P.dist + 1;
            }
        }
    } else {
        for (std::int32_t a = first[p]; a < end; ++a) {
            if (!inside(A[a].head)) continue;
            const std::int32_t b = A[a].sister;
            if (!(A[b].cap > 0)) continue;
            tree_node& Q = nd[A[a].head];
            if (Q.parent == no_parent) {
                Q = tree_node{b, p, Q.next, P.stamp, P.dist + 1, 1};
                activate(nd, head, last, A[a].head);
            } else if (!Q.sink) {
                return done(b);
            } else if (Q.stamp <= P.stamp && Q.dist > P.dist) {
                Q.parent = b;
                Q.up = p;
                Q.stamp = P.stamp;
                Q.dist = P.dist + 1;
            }
        }
    }
    return done(-1);
}

// Augmentation along s ~> tail(join) -> head(join) ~> t by its bottleneck;
// the vertices whose tree arc (or terminal arc) saturates become orphans.
template <class C, bool Region>
void tree_search<C, Region>::augment(std::int32_t join) {
    arc* A = g_.arcs.data();
    C* term = g_.terminal.data();
    tree_node* nd = nodes_;
    const std::int32_t ms = A[A[join].sister].head, mt = A[join].head;
    C d = A[join].cap;
    std::int32_t v;
    for (v = ms; nd[v].parent != terminal; v = nd[v].up) d = std::min(d, A[A[nd[v].parent].sister].cap);
    d = std::min(d, term[v]);
    for (v = mt; nd[v].parent != terminal; v = nd[v].up) d = std::min(d, A[nd[v].parent].cap);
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
    flow += d;
}

// Adoption: a new parent whose own way up ends at the root, nearest first;
// otherwise the orphan leaves its tree and frees its children. Orphans
// nearest the roots go first, so that those below them find their old ways
// up again rather than leaving the tree.
template <class C, bool Region>
void tree_search<C, Region>::adopt() {
    const arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    tree_node* nd = nodes_;
    std::reverse(orphans_.begin(), orphans_.end());
    if (++time_ == std::numeric_limits<std::int32_t>::max()) {
        for (std::int32_t u = lo_; u < hi_; ++u) nd[u].stamp = 0;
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
            const std::int32_t q = A[a].head;
            if (!inside(q) || !((sink ? A[a].cap : A[A[a].sister].cap) > 0)) continue;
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
                j = J.up;
            }
            if (!rooted) continue;
            if (dist < best_dist) {
                best = a;
                best_dist = dist;
            }
            for (j = q; nd[j].stamp != time; j = nd[j].up) {
                nd[j].stamp = time;
                nd[j].dist = dist--;
            }
        }
        if (best >= 0) {
            nd[x].parent = best;
            nd[x].up = A[best].head;
            nd[x].stamp = time;
            nd[x].dist = best_dist + 1;
            continue;
        }
        for (std::int32_t a = first[x]; a < xe; ++a) {
            const std::int32_t q = A[a].head;
            if (!inside(q)) continue;
            tree_node& Q = nd[q];
            if (Q.parent == no_parent || Q.sink != sink) continue;
            if ((sink ? A[a].cap : A[A[a].sister].cap) > 0) activate(nd, head, last, q);
            if (Q.parent >= 0 && Q.up == x) make_orphan(q);
        }
        nd[x].parent = no_parent;
    }
    head_ = head;
    last_ = last;
    orphans_.clear();
}

template <class C, bool Region>
void tree_search<C, Region>::maximise() {
    const C* term = g_.terminal.data();
    tree_node* nd = nodes_;
    for (std::int32_t v = lo_; v < hi_; ++v) {
        nd[v] = tree_node{no_parent, -1, -1, 0, 0, 0};
        if (term[v] != 0) {
            nd[v].parent = terminal;
            nd[v].sink = term[v] < 0;
            nd[v].dist = 1;
            activate(nd, head_, last_, v);
        }
    }
    run();
}

template <class C, bool Region>
void tree_search<C, Region>::maximise_from(std::int32_t time, const std::vector<std::int32_t>& active) {
    time_ = time;
    for (const std::int32_t v : active) activate(nodes_, head_, last_, v);
    run();
}

template <class C, bool Region>
void tree_search<C, Region>::boundary(std::vector<std::int32_t>& out) const {
    const arc* A = g_.arcs.data();
    const std::int32_t* first = g_.first.data();
    for (std::int32_t v = lo_; v < hi_; ++v) {
        if (nodes_[v].parent == no_parent) continue;
        for (std::int32_t a = first[v]; a < first[v + 1]; ++a)
            if (!inside(A[a].head)) {
                out.push_back(v);
                break;
            }
    }
}

template <class C, bool Region>
void tree_search<C, Region>::run() {
    tree_node* nd = nodes_;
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
        ++growths;
        if (join < 0) continue;  // p is passive now
        nd[p].next = p;          // active, though not queued
        current = p;
        augment(join);
        ++paths;
        adopt();
    }
}

// The first vertex of region r of `regions` over the vertices of g, cut
// where the work (a vertex and its arcs) reaches r / regions of the whole.
template <class C>
std::int32_t region_begin(const compact_network<C>& g, int regions, int r) {
    const std::int64_t n = static_cast<std::int64_t>(g.terminal.size());
    if (r <= 0) return 0;
    if (r >= regions) return static_cast<std::int32_t>(n);
    const std::int64_t goal = (n + g.first[static_cast<std::size_t>(n)]) * r / regions;
    std::int64_t lo = 0, hi = n;  // the least v with v + first[v] >= goal
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (mid + g.first[static_cast<std::size_t>(mid)] < goal)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<std::int32_t>(lo);
}

// Regions per thread. The merges' work grows with the boundaries between
// regions (their augmenting paths run through trees a whole region deep and
// orphan much of them), and it outweighs the uneven shares of one region
// per thread: on the 700 x 700 8-connected grid, four regions per thread
// left 70% of the time to the merges.
constexpr std::int64_t regions_per_thread = 1;

// Where the two halves of the last run share more than 1/wide_boundary of
// the vertices as their boundary, their trees are grown afresh first.
constexpr std::int64_t wide_boundary = 128;

// The search trees on a built network, on `threads` threads: first each
// region of vertices (runs of the numbering, which on an image or volume are
// slabs) alone, side by side; then neighbouring regions two by two, each pair
// from the trees its halves left, until one run covers the whole network.
// Each run's flow is exact and every run starts from a flow of the network,
// so the maximum and the residual network's sides are those of one run:
// whole numbers have one maximum flow value, and the sides of the cut depend
// on the minimum cuts only. Most augmenting paths of an image stay within a
// slab, and a merged run starts with only its halves' edges active.
template <class C>
void maximise_in_regions(compact_network<C>& g, int threads, std::int64_t least_region, cut_side side,
                         std::vector<unsigned char>& labels, trace* tr) {
    const std::int64_t n = static_cast<std::int64_t>(g.terminal.size());
    std::vector<tree_node, uninitialised_allocator<tree_node>> nodes(static_cast<std::size_t>(n));
    // When the last run ends, s's tree holds exactly the vertices reachable
    // from s in the residual network, and t's those that reach t: every
    // vertex of a tree is passive then, none with a residual arc on to a
    // vertex outside its tree.
    auto label = [&] {
        const bool sink = side == cut_side::sink;
        labels.assign(static_cast<std::size_t>(n), 0);
        for (std::int64_t v = 0; v < n; ++v) {
            const tree_node& x = nodes[static_cast<std::size_t>(v)];
            labels[static_cast<std::size_t>(v)] = x.parent != no_parent && (x.sink != 0) == sink;
        }
    };
    const int regions = static_cast<int>(std::max<std::int64_t>(
        1, std::min<std::int64_t>(std::int64_t(threads) * regions_per_thread, n / least_region)));
    if (tr) tr->regions = threads <= 1 ? 1 : regions;
    if (threads <= 1 || regions <= 1) {
        tree_search<C, false> run(g, nodes.data(), 0, static_cast<std::int32_t>(n), run_ticks(true, nullptr));
        run.maximise();
        g.flow += run.flow;
        if (tr) {
            tr->growths = run.growths;
            tr->paths = run.paths;
            tr->orphans = run.orphans_made;
        }
        label();
        return;
    }
    // Region r of the current level: vertices bound[r] .. bound[r + 1] - 1;
    // edge[r], its trees' vertices with arcs out of it; stamp[r], its runs'
    // latest stamp.
    std::vector<std::int32_t> bound(static_cast<std::size_t>(regions) + 1);
    for (int r = 0; r <= regions; ++r) bound[static_cast<std::size_t>(r)] = region_begin(g, regions, r);
    const std::vector<std::int32_t> first_bound = bound;
    std::vector<std::vector<std::int32_t>> edge(static_cast<std::size_t>(regions));
    std::vector<std::int32_t> stamp(static_cast<std::size_t>(regions), 0);
    struct tally {
        std::int64_t flow = 0, growths = 0, paths = 0, orphans = 0;
    };
    std::vector<tally> tallies(static_cast<std::size_t>(regions));
    std::int64_t growths = 0, paths = 0, orphans = 0;
    auto add = [&](std::size_t r, const auto& run) {
        tally& t = tallies[r];
        t.flow += run.flow;
        t.growths += run.growths;
        t.paths += run.paths;
        t.orphans += run.orphans_made;
    };
    auto clock = std::chrono::steady_clock::now();
    std::atomic<bool> stop{false};
    // The helpers, started once for all the rounds of the call.
    crew team(threads);
    // Runs body(r, ticks) for each region r of `count` in `threads` parts,
    // region r in part r mod threads. The caller runs part 0, whose ticks
    // alone poll the host, so its share is the same on every run; each
    // other part runs once, on the helper of its number if it comes in
    // time, else on whichever member takes it first (the caller last of
    // all, so that none is left undone). A part that leaves early stops the
    // others at their next look.
    auto side_by_side = [&](int count, auto body) {
        const int parts = std::min(count, threads);
        std::unique_ptr<std::atomic<bool>[]> taken(new std::atomic<bool>[static_cast<std::size_t>(parts)]);
        for (int p = 0; p < parts; ++p) taken[p].store(p == 0, std::memory_order_relaxed);
        auto run_part = [&](int p) {
            try {
                for (int r = p; r < count; r += parts)
                    body(static_cast<std::size_t>(r), run_ticks(p == 0, &stop));
            } catch (...) {
                stop.store(true, std::memory_order_relaxed);
                throw;
            }
        };
        auto member = [&](int m) {
            if (m == 0) run_part(0);
            for (int k = 0; k < parts; ++k) {
                const int p = (m + k) % parts;
                if (claim(taken[p], false, true, std::memory_order_acq_rel)) run_part(p);
            }
        };
        team.run(member);
    };
    side_by_side(regions, [&](std::size_t r, run_ticks ticks) {
        tree_search<C, true> run(g, nodes.data(), bound[r], bound[r + 1], ticks);
        run.maximise();
        run.boundary(edge[r]);
        stamp[r] = run.time();
        add(r, run);
    });
    int count = regions;
    while (count > 2) {
        const int pairs = count / 2, next = (count + 1) / 2;
        std::vector<std::vector<std::int32_t>> merged(static_cast<std::size_t>(next));
        std::vector<std::int32_t> merged_stamp(static_cast<std::size_t>(next));
        side_by_side(pairs, [&](std::size_t k, run_ticks ticks) {
            std::vector<std::int32_t>& active = edge[2 * k];
            active.insert(active.end(), edge[2 * k + 1].begin(), edge[2 * k + 1].end());
            tree_search<C, true> run(g, nodes.data(), bound[2 * k], bound[2 * k + 2], ticks);
            run.maximise_from(std::max(stamp[2 * k], stamp[2 * k + 1]), active);
            run.boundary(merged[k]);
            merged_stamp[k] = run.time();
            add(k, run);
        });
        if (count % 2) {
            merged[static_cast<std::size_t>(pairs)].swap(edge[static_cast<std::size_t>(count - 1)]);
            merged_stamp[static_cast<std::size_t>(pairs)] = stamp[static_cast<std::size_t>(count - 1)];
        }
        for (int k = 0; k <= next; ++k)
            bound[static_cast<std::size_t>(k)] = bound[static_cast<std::size_t>(std::min(2 * k, count))];
        edge.swap(merged);
        stamp.swap(merged_stamp);
        count = next;
    }
    for (const tally& t : tallies) {
        g.flow += t.flow;
        growths += t.growths;
        paths += t.paths;
        orphans += t.orphans;
    }
    std::vector<std::int32_t>& active = edge[0];
    active.insert(active.end(), edge[1].begin(), edge[1].end());
    std::int32_t time = std::max(stamp[0], stamp[1]);
    // The last run is the caller's alone. Where the halves meet across a
    // wide boundary (a volume's plane), its augmenting paths would run
    // through the trees the merges left, as deep as a half, and orphan much
    // of them; fresh trees, grown in each region of the first level side by
    // side (by runs that find no augmenting path where the merges left none),
    // are as shallow as the regions, and every vertex of them with an arc out
    // of its region starts active.
    if (regions > 2 && static_cast<std::int64_t>(active.size()) * wide_boundary > n) {
        std::vector<std::vector<std::int32_t>> fresh(static_cast<std::size_t>(regions));
        std::vector<std::int32_t> fresh_stamp(static_cast<std::size_t>(regions));
        side_by_side(regions, [&](std::size_t r, run_ticks ticks) {
            tree_search<C, true> run(g, nodes.data(), first_bound[r], first_bound[r + 1], ticks);
            run.maximise();
            run.boundary(fresh[r]);
            fresh_stamp[r] = run.time();
            tallies[r] = tally{run.flow, run.growths, run.paths, run.orphans_made};
        });
        active.clear();
        time = 0;
        for (std::size_t r = 0; r < fresh.size(); ++r) {
            active.insert(active.end(), fresh[r].begin(), fresh[r].end());
            time = std::max(time, fresh_stamp[r]);
            g.flow += tallies[r].flow;
            growths += tallies[r].growths;
            paths += tallies[r].paths;
            orphans += tallies[r].orphans;
        }
    }
    if (tr) tr->region_solve = lap(clock);
    tree_search<C, false> run(g, nodes.data(), 0, static_cast<std::int32_t>(n), run_ticks(true, nullptr));
    run.maximise_from(time, active);
    g.flow += run.flow;
    if (tr) {
        tr->growths = growths + run.growths;
        tr->paths = paths + run.paths;
        tr->orphans = orphans + run.orphans_made;
        tr->region_paths = paths;
    }
    label();
}

// The search trees on a built network.
auto search_trees(int threads, std::int64_t least_region, trace* tr) {
    return [threads, least_region, tr](auto& g, cut_side side, std::vector<unsigned char>& labels) {
        maximise_in_regions(g, threads, least_region, side, labels, tr);
        return true;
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
                                       std::vector<unsigned char>& labels, int threads, trace* tr,
                                       std::int64_t least_region) {
    if (tr) tr->engine = "search trees";
    return whole::solve(
        n, jc, ir, [values](std::uint64_t k) { return values[k]; }, s, t, side, labels,
        search_trees(threads, least_region, tr), threads, tr);
}

search_tree_result search_tree_min_cut(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                                       const unsigned char* logicals, std::int32_t s, std::int32_t t,
                                       cut_side side, std::vector<unsigned char>& labels, int threads,
                                       trace* tr, std::int64_t least_region) {
    if (tr) tr->engine = "search trees";
    return whole::solve(
        n, jc, ir, [logicals](std::uint64_t k) { return logicals[k] ? 1.0 : 0.0; }, s, t, side, labels,
        search_trees(threads, least_region, tr), threads, tr);
}

}  // namespace flow
