#include "max_flow.h"

#include <algorithm>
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

void levels::watch(const network& g, std::int32_t s, std::int32_t t) {
    from_s.clear();
    for (std::int32_t i = 0; i < g.size[s]; ++i)
        if (g.usable_to[g.first[s] + i] >= 0) from_s.push_back(i);
    std::fill(into_t.begin(), into_t.end(), 0);
    // Every arc into t has its partner in t's list.
    const edge* a = g.list(t);
    for (std::int32_t i = 0; i < g.size[t]; ++i)
        if (a[i].to != t && g.usable_to[g.partner_index(a[i])] >= 0) ++into_t[a[i].to];
}

namespace {

// Levels of fewer vertices are scanned by the caller alone; larger ones in
// chunks of this many vertices, taken by the crew's members in turn.
constexpr std::size_t shared_level = 384;
constexpr std::size_t chunk_vertices = 64;
// A level of one vertex (s's) is shared by its arcs, in chunks of this many.
constexpr std::int64_t chunk_arcs = 16384;

// Runs scan(lo, hi, out) over the chunks [lo, hi) of 0 .. units - 1, `step`
// units each, on the crew's members in turn; scan appends what it finds to
// out and returns its work. What the chunks found is then appended to
// `into` in the chunks' order, as one pass over the units in order would
// have: the vertices keep the locality of the lists they were found in.
// The work is counted on `ticks` by the caller after the run, so that a
// call looks at the host's interrupt as often whoever took which chunk.
// Returns the work.
template <class Scan>
std::int64_t scan_in_chunks(crew& team, levels& lv, std::size_t units, std::size_t step, Scan scan,
                            std::vector<std::int32_t>& into, interrupt::countdown& ticks) {
    const int members = team.members();
    if (lv.found.size() < static_cast<std::size_t>(members)) {
        lv.found.resize(static_cast<std::size_t>(members));
        lv.looked_by.assign(static_cast<std::size_t>(members), 0);
    }
    const std::size_t chunks = (units + step - 1) / step;
    lv.pieces.resize(chunks);
    std::atomic<std::size_t> cursor{0};
    auto part = [&](int m) {
        std::vector<std::int32_t> out;  // the member's own while it grows (their
        out.swap(lv.found[static_cast<std::size_t>(m)]);  // ends would share cache lines)
        out.clear();
        std::int64_t mine = 0;
        for (;;) {
            const std::size_t j = cursor.fetch_add(1, std::memory_order_relaxed);
            if (j >= chunks) break;
            const std::size_t lo = j * step, hi = lo + step < units ? lo + step : units;
            const std::size_t begin = out.size();
            const std::int64_t work = scan(lo, hi, out);
            lv.pieces[j] = levels::piece{m, begin, out.size()};
            mine += work;
        }
        out.swap(lv.found[static_cast<std::size_t>(m)]);
        lv.looked_by[static_cast<std::size_t>(m)] = mine;
    };
    std::fill(lv.looked_by.begin(), lv.looked_by.end(), 0);  // for members that do not come
    team.run(part);
    std::int64_t work = 0;
    for (int m = 0; m < members; ++m) work += lv.looked_by[static_cast<std::size_t>(m)];
    ticks.tick(work + static_cast<std::int64_t>(chunks));
    for (const levels::piece& c : lv.pieces) {
        const std::vector<std::int32_t>& out = lv.found[static_cast<std::size_t>(c.member)];
        into.insert(into.end(), out.begin() + static_cast<std::ptrdiff_t>(c.begin),
                    out.begin() + static_cast<std::ptrdiff_t>(c.end));
    }
    return work;
}

}  // namespace

bool compute_min_dist_by_bfs(const network& g, levels& lv, std::int32_t s, std::int32_t t, crew* team) {
    std::int32_t* dist = lv.dist.data();
    std::int32_t* order = lv.order.data();
    const std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t* first = g.first.data();
    const std::int32_t* size = g.size.data();
    const std::int32_t* into_t = lv.into_t.data();
    const int members = team ? team->members() : 1;
    const bool shared = members > 1;
    if (shared && !lv.taken) {
        lv.taken.reset(new std::atomic<unsigned char>[lv.dist.size()]);
        for (std::size_t v = 0; v < lv.dist.size(); ++v) lv.taken[v].store(0, std::memory_order_relaxed);
    }
    std::atomic<unsigned char>* taken = lv.taken.get();
    for (std::size_t i = 0; i < lv.count; ++i) {
        dist[order[i]] = -1;
        if (shared) taken[order[i]].store(0, std::memory_order_relaxed);
    }
    // A vertex that has left level 1 (its arc from s saturated) may be the
    // head that makes a neighbour of level 1 worth a look again.
    unsigned char* quiet = lv.quiet.data();
    for (const std::int32_t x : lv.left) {
        const edge* a = g.list(x);
        for (std::int32_t i = 0; i < size[x]; ++i) quiet[a[i].to] = 0;
        lv.ticks.tick(size[x]);
    }
    lv.left.clear();

    dist[s] = 0;
    order[0] = s;
    if (shared) taken[s].store(1, std::memory_order_relaxed);
    std::size_t lo = 0, hi = 1;
    std::int32_t level = 0;
    lv.starts.clear();
    lv.starts.push_back(0);
    bool reached = into_t[s] > 0;
    interrupt::countdown ticks = lv.ticks;  // in a register here
    std::int64_t looked = 0;
    if (!reached) {
        // Level 1: the heads of s's usable arcs. No path enters s, so its
        // arcs only ever lose capacity: the positions still usable at the
        // last labelling (lv.from_s, in list order) are the only ones to
        // look at, and those no longer usable leave the list.
        std::vector<std::int32_t>& from_s = lv.from_s;
        const std::int32_t* w = usable_to + first[s];
        const std::size_t k = from_s.size();
        std::size_t tail = 1;
        if (!shared || k < static_cast<std::size_t>(2 * chunk_arcs)) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < k; ++i) {
                const std::int32_t x = w[from_s[i]];
                if (x < 0) continue;
                from_s[kept++] = from_s[i];
                if (dist[x] < 0 && x != t) {
                    dist[x] = 1;
                    order[tail++] = x;
                    if (shared) taken[x].store(1, std::memory_order_relaxed);
                    if (into_t[x] > 0) reached = true;
                }
            }
            from_s.resize(kept);
            ticks.tick(static_cast<std::int64_t>(k));
        } else {
            // In chunks: each keeps its usable positions at its own start,
            // moved up in order after.
            const std::size_t chunks = (k + chunk_arcs - 1) / chunk_arcs;
            std::vector<std::size_t>& kept = lv.kept;
            kept.assign(chunks, 0);
            auto scan = [&](std::size_t from, std::size_t to, std::vector<std::int32_t>& out) {
                std::size_t at = from;
                for (std::size_t i = from; i < to; ++i) {
                    const std::int32_t x = w[from_s[i]];
                    if (x < 0) continue;
                    from_s[at++] = from_s[i];
                    if (x != t && taken[x].load(std::memory_order_relaxed) == 0 &&
                        taken[x].exchange(1, std::memory_order_relaxed) == 0) {
                        dist[x] = 1;
                        out.push_back(x);
                    }
                }
                kept[from / static_cast<std::size_t>(chunk_arcs)] = at - from;
                return static_cast<std::int64_t>(to - from);
            };
            std::vector<std::int32_t>& into = lv.level_found;
            into.clear();
            scan_in_chunks(*team, lv, k, static_cast<std::size_t>(chunk_arcs), scan, into, ticks);
            std::size_t at = 0;
            for (std::size_t j = 0; j < chunks; ++j) {
                const std::size_t start = j * static_cast<std::size_t>(chunk_arcs);
                std::copy(from_s.begin() + static_cast<std::ptrdiff_t>(start),
                          from_s.begin() + static_cast<std::ptrdiff_t>(start + kept[j]),
                          from_s.begin() + static_cast<std::ptrdiff_t>(at));
                at += kept[j];
            }
            from_s.resize(at);
            for (const std::int32_t x : into) {
                order[tail++] = x;
                if (into_t[x] > 0) reached = true;
            }
        }
        looked += static_cast<std::int64_t>(k);
        lo = 1;
        hi = tail;
        level = 1;
        lv.starts.push_back(lo);
    }
    while (!reached && lo < hi) {
        const std::int32_t next = level + 1;
        std::size_t tail = hi;
        if (!shared || (hi - lo < shared_level && (hi - lo > 1 || size[order[lo]] < 2 * chunk_arcs))) {
            for (std::size_t i = lo; i < hi; ++i) {
                const std::int32_t v = order[i];
                if (level == 1 && quiet[v]) continue;
                const std::int32_t* w = usable_to + first[v];
                const std::int32_t* end = w + size[v];
                ticks.tick(size[v]);  // the arcs looked at
                looked += size[v];
                bool beyond = false;  // a usable arc leaves levels 0 and 1
                for (; w != end; ++w) {
                    const std::int32_t x = *w;
                    if (x < 0) continue;
                    if (dist[x] < 0 && x != t) {
                        dist[x] = next;
                        order[tail++] = x;
                        if (shared) taken[x].store(2, std::memory_order_relaxed);
                        if (into_t[x] > 0) reached = true;
                    }
                    if (dist[x] < 0 || dist[x] > 1) beyond = true;
                }
                if (level == 1) quiet[v] = !beyond;
            }
        } else {
            // Members take chunks of the level in turn and label what they
            // take first. The set of each level, and so every label, is the
            // same.
            const bool one = hi - lo == 1;
            const std::int32_t only = order[lo];
            // Levels 0 and 1 are marked 1, later ones 2 as they are taken:
            // a vertex of level 1 sees which of its heads lie beyond.
            auto scan = [&](std::size_t from, std::size_t to, std::vector<std::int32_t>& out) {
                std::int64_t work = 0;
                auto take = [&](const std::int32_t* w, const std::int32_t* end) {
                    bool beyond = false;
                    for (; w != end; ++w) {
                        const std::int32_t x = *w;
                        if (x < 0) continue;
                        if (x == t) {
                            beyond = true;
                            continue;
                        }
                        const unsigned char mark = taken[x].load(std::memory_order_relaxed);
                        if (mark == 1) continue;
                        beyond = true;
                        if (mark == 0 && taken[x].exchange(2, std::memory_order_relaxed) == 0) {
                            dist[x] = next;
                            out.push_back(x);
                        }
                    }
                    return beyond;
                };
                if (one) {
                    const std::int32_t* w = usable_to + first[only];
                    take(w + from, w + to);
                    work = static_cast<std::int64_t>(to - from);
                } else {
                    for (std::size_t i = lo + from; i < lo + to; ++i) {
                        const std::int32_t v = order[i];
                        if (level == 1 && quiet[v]) continue;
                        const std::int32_t* w = usable_to + first[v];
                        const bool beyond = take(w, w + size[v]);
                        if (level == 1) quiet[v] = !beyond;
                        work += size[v];
                    }
                }
                return work;
            };
            std::vector<std::int32_t>& into = lv.level_found;
            into.clear();
            looked += scan_in_chunks(*team, lv, one ? static_cast<std::size_t>(size[only]) : hi - lo,
                                     one ? static_cast<std::size_t>(chunk_arcs) : chunk_vertices, scan, into,
                                     ticks);
            for (const std::int32_t x : into) {
                order[tail++] = x;
                if (into_t[x] > 0) reached = true;
            }
        }
        lo = hi;
        hi = tail;
        level = next;
        lv.starts.push_back(lo);
    }
    if (reached) {
        dist[t] = level + 1;
        lv.starts.push_back(hi);
        order[hi++] = t;
        lv.starts.push_back(hi);
    }
    lv.count = hi;
    lv.ticks = ticks;
    lv.arcs_looked_at += looked;
    return reached;
}

void gather_level_arcs(const network& g, levels& lv, search& st, std::int32_t t, crew* team) {
    const edge* arcs = g.arcs.data();
    const std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t* first = g.first.data();
    const std::int32_t* size = g.size.data();
    const std::int32_t* dist = lv.dist.data();
    const std::int32_t* into_t = lv.into_t.data();
    const std::int32_t* order = lv.order.data();
    std::atomic<unsigned char>* leads = st.leads.get();
    search::span* spans = st.spans.data();
    const int members = team ? team->members() : 1;
    const std::int32_t top = static_cast<std::int32_t>(lv.starts.size()) - 2;  // t's level
    interrupt::countdown ticks = lv.ticks;
    std::int64_t looked = 0;
    std::vector<std::int64_t>& looked_by = lv.looked_by;
    if (members > 1 && looked_by.size() < static_cast<std::size_t>(members)) {
        looked_by.assign(static_cast<std::size_t>(members), 0);
        lv.found.resize(static_cast<std::size_t>(members));
    }

    // Which vertices lead on to t: at the level below t's, those with a
    // usable arc into t; below, those with a usable arc to one that leads,
    // found from its side through the partners. Level by level, from the top.
    std::vector<std::int32_t>& on = st.on_path;
    for (std::int32_t v : on) leads[v].store(0, std::memory_order_relaxed);
    on.clear();
    {
        const std::size_t lo = lv.starts[static_cast<std::size_t>(top) - 1];
        const std::size_t hi = lv.starts[static_cast<std::size_t>(top)];
        ticks.tick(static_cast<std::int64_t>(hi - lo));
        for (std::size_t i = lo; i < hi; ++i)
            if (into_t[order[i]] > 0) {
                leads[order[i]].store(1, std::memory_order_relaxed);
                on.push_back(order[i]);
            }
    }
    // The vertices at level d that lead to those of on[lo, hi), appended to out.
    auto below = [&](std::int32_t d, std::size_t lo, std::size_t hi, std::vector<std::int32_t>& out) {
        std::int64_t work = 0;
        for (std::size_t i = lo; i < hi; ++i) {
            const std::int32_t x = on[i];
            const edge* a = arcs + first[x];
            const std::int32_t k = size[x];
            work += k;
            for (std::int32_t j = 0; j < k; ++j) {
                const std::int32_t v = a[j].to;
                if (dist[v] == d && usable_to[first[v] + a[j].rev] == x &&
                    leads[v].load(std::memory_order_relaxed) == 0 &&
                    leads[v].exchange(1, std::memory_order_relaxed) == 0)
                    out.push_back(v);
            }
        }
        return work;
    };
    std::size_t from = 0;
    for (std::int32_t d = top - 2; d >= 0; --d) {
        const std::size_t to = on.size();
        if (d == 0) {
            // Level 0 is s, and every vertex of level 1 is the head of a
            // usable arc from s.
            if (to > from) {
                leads[order[0]].store(1, std::memory_order_relaxed);
                on.push_back(order[0]);
            }
            break;
        }
        const std::size_t lo_d = lv.starts[static_cast<std::size_t>(d)];
        const std::size_t hi_d = lv.starts[static_cast<std::size_t>(d) + 1];
        if (hi_d - lo_d <= 4 * (to - from)) {
            // As many lead on as the level holds, near enough: each of the
            // level's vertices looks along its own list for a usable arc to
            // one that leads (4 bytes an arc, no partners to fetch).
            auto scan = [&](std::size_t lo, std::size_t hi, std::vector<std::int32_t>& out) {
                std::int64_t work = 0;
                for (std::size_t i = lo_d + lo; i < lo_d + hi; ++i) {
                    const std::int32_t v = order[i];
                    const std::int32_t* w = usable_to + first[v];
                    const std::int32_t k = size[v];
                    std::int32_t j = 0;
                    for (; j < k; ++j) {
                        const std::int32_t x = w[j];
                        if (x >= 0 && dist[x] == d + 1 && leads[x].load(std::memory_order_relaxed)) break;
                    }
                    work += j < k ? j + 1 : k;
                    if (j < k) {
                        leads[v].store(1, std::memory_order_relaxed);
                        out.push_back(v);
                    }
                }
                return work;
            };
            std::vector<std::int32_t>& out = st.scratch;
            out.clear();
            if (members > 1 && hi_d - lo_d >= shared_level) {
                looked += scan_in_chunks(*team, lv, hi_d - lo_d, chunk_vertices, scan, out, ticks);
            } else {
                const std::int64_t work = scan(0, hi_d - lo_d, out);
                ticks.tick(work);
                looked += work;
            }
            on.insert(on.end(), out.begin(), out.end());
        } else if (members > 1 && to - from >= shared_level) {
            std::vector<std::int32_t>& out = st.scratch;
            out.clear();
            looked += scan_in_chunks(
                *team, lv, to - from, chunk_vertices,
                [&](std::size_t lo, std::size_t hi, std::vector<std::int32_t>& mine) {
                    return below(d, from + lo, from + hi, mine);
                },
                out, ticks);
            on.insert(on.end(), out.begin(), out.end());
        } else {
            // on grows while it is read: its new vertices go to a list apart.
            std::vector<std::int32_t>& out = st.scratch;
            out.clear();
            const std::int64_t work = below(d, from, to, out);
            ticks.tick(work);
            looked += work;
            on.insert(on.end(), out.begin(), out.end());
        }
        from = to;
    }

    // Room for each one's arcs side by side, in the order of on; s, the
    // last, needs room only for the arcs of its list still usable.
    const std::size_t total = on.size();
    const std::size_t alone = total - 1;  // s: its arcs are shared out apart
    const std::vector<std::int32_t>& from_s = lv.from_s;
    std::vector<std::int64_t>& at = st.at;
    at.resize(total + 1);
    at[0] = 0;
    for (std::size_t i = 0; i < alone; ++i) at[i + 1] = at[i] + size[on[i]];
    at[total] = at[alone] + static_cast<std::int64_t>(from_s.size());
    if (st.hops.size() < static_cast<std::size_t>(at[total])) st.hops.resize(static_cast<std::size_t>(at[total]));
    std::int32_t* hops = st.hops.data();

    // Whether the arc at position i of list v (at level next - 1) is one a
    // search may take.
    auto may_take = [&](const std::int32_t* w, std::int32_t i, std::int32_t next) {
        const std::int32_t x = w[i];
        return next == top ? x == t : x >= 0 && dist[x] == next && leads[x].load(std::memory_order_relaxed);
    };
    auto whole = [&](std::size_t i) {
        const std::int32_t v = on[i];
        const std::int32_t* w = usable_to + first[v];
        const std::int32_t next = dist[v] + 1;
        std::int32_t* out = hops + at[i];
        std::int32_t k = 0;
        for (std::int32_t j = 0; j < size[v]; ++j)
            if (may_take(w, j, next)) out[k++] = j;
        spans[v] = search::span{at[i], at[i] + k};
        return static_cast<std::int64_t>(size[v]);
    };
    if (members > 1 && alone >= shared_level) {
        std::atomic<std::size_t> cursor{0};
        auto part = [&](int m) {
            std::int64_t mine = 0;
            for (;;) {
                const std::size_t lo = cursor.fetch_add(chunk_vertices, std::memory_order_relaxed);
                if (lo >= alone) break;
                const std::size_t hi = lo + chunk_vertices < alone ? lo + chunk_vertices : alone;
                std::int64_t work = 0;
                for (std::size_t i = lo; i < hi; ++i) work += whole(i);
                mine += work;
            }
            looked_by[static_cast<std::size_t>(m)] = mine;
        };
        std::fill(looked_by.begin(), looked_by.end(), 0);  // for members that do not come
        team->run(part);
        std::int64_t work = 0;
        for (int m = 0; m < members; ++m) work += looked_by[static_cast<std::size_t>(m)];
        ticks.tick(work);
        looked += work;
    } else {
        for (std::size_t i = 0; i < alone; ++i) {
            const std::int64_t work = whole(i);
            ticks.tick(work);
            looked += work;
        }
    }
    {
        // s: the positions of from_s a search may take, in chunks, each
        // written from its own start, then moved up in order.
        const std::int32_t only = on[alone];
        const std::int32_t* w = usable_to + first[only];
        const std::int32_t next = 1;
        const std::size_t length = from_s.size();
        std::int32_t* out = hops + at[alone];
        const std::size_t step = static_cast<std::size_t>(chunk_arcs);
        const std::size_t chunks = (length + step - 1) / step;
        std::vector<std::size_t>& kept = lv.kept;
        kept.assign(chunks, 0);
        std::atomic<std::size_t> cursor{0};
        auto part = [&](int) {
            for (;;) {
                const std::size_t j = cursor.fetch_add(1, std::memory_order_relaxed);
                if (j >= chunks) break;
                const std::size_t lo = j * step, hi = lo + step < length ? lo + step : length;
                std::size_t k = lo;
                for (std::size_t i = lo; i < hi; ++i)
                    if (may_take(w, from_s[i], next)) out[k++] = from_s[i];
                kept[j] = k - lo;
            }
        };
        if (members > 1 && chunks > 1)
            team->run(part);
        else
            part(0);
        std::size_t k = 0;
        for (std::size_t j = 0; j < chunks; ++j) {
            std::copy(out + j * step, out + j * step + kept[j], out + k);
            k += kept[j];
        }
        spans[only] = search::span{at[alone], at[alone] + static_cast<std::int64_t>(k)};
        ticks.tick(static_cast<std::int64_t>(length));
        looked += static_cast<std::int64_t>(length);
    }
    lv.ticks = ticks;
    st.arcs_gathered += looked;
}

push find_augment_path_by_dfs(network& g, levels& lv, search& st, std::int32_t t, double flow) {
    edge* arcs = g.arcs.data();
    std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t* first = g.first.data();
    std::int32_t* dist = lv.dist.data();
    std::int32_t* into_t = lv.into_t.data();
    const std::int32_t* hops = st.hops.data();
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
            // Only the phase's arcs to the next level that lead on to t are
            // tried, and of those the 4-byte heads: an arc the phase has
            // saturated reads -1, a head found to be a dead end has lost
            // its label.
            search::span& sv = span[v];
            std::int64_t c = sv.cursor;
            const std::int32_t* heads = usable_to + first[v];  // hops are positions in list v
            while (c < sv.end) {
                const std::int32_t x = heads[hops[c]];
                if (x >= 0 && dist[x] >= 0) break;
                ++c;
            }
            looked += c - sv.cursor + (c < sv.end);
            sv.cursor = c;
            if (c < sv.end) {
                ++depth;
                arc[depth] = first[v] + hops[c];
                vertex[depth] = usable_to[arc[depth]];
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
                if (i == depth) --into_t[vertex[i - 1]];  // vertex[depth] is t
                if (i == 1) lv.left.push_back(vertex[1]);  // no longer on level 1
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

double max_flow(network& g, std::int32_t s, std::int32_t t, trace* tr, int threads) {
    const std::int32_t n = g.vertices();
    levels lv(n);
    search st(n);
    lv.watch(g, s, t);
    st.hops.reserve(static_cast<std::size_t>(g.first[n]));  // address space only, until used
    // Helpers for the labellings, started once for the call; they have
    // joined before anything leaves (the destructor), the interrupt too.
    crew team(threads);
    double flow = 0.0;
    std::int64_t phases = 0, paths = 0;
    auto done = [&](double value) {
        if (tr) {
            tr->phases = phases;
            tr->paths = paths;
            tr->label_arcs = lv.arcs_looked_at;
            tr->gather_arcs = st.arcs_gathered;
            tr->search_arcs = st.arcs_looked_at;
        }
        return value;
    };
    auto clock = std::chrono::steady_clock::now();
    for (;;) {
        const bool reached = compute_min_dist_by_bfs(g, lv, s, t, &team);
        if (!reached) {
            if (tr) tr->phase_labels += lap(clock);
            break;
        }
        ++phases;
        lv.ticks.tick(static_cast<std::int64_t>(lv.count));
        gather_level_arcs(g, lv, st, t, &team);
        if (tr) tr->phase_labels += lap(clock);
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
