#include "max_flow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#  include <xmmintrin.h>
#endif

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

void levels::watch(const network& g, std::int32_t, std::int32_t t) {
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
        std::vector<std::int32_t> out;                    // the member's own while it grows (their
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

namespace {

// A level's list may hold vertices that have since left it (their label
// is another): the list is made anew once they are half of it.
void prune_level(levels& lv, std::size_t level) {
    std::vector<std::int32_t>& list = lv.at[level];
    const std::int32_t* dist = lv.dist.data();
    std::size_t k = 0;
    for (const std::int32_t v : list)
        if (dist[v] == static_cast<std::int32_t>(level)) list[k++] = v;
    list.resize(k);
}

// Scans the vertices of `level` for usable arcs to vertices without a label
// (other than t), labels those level + 1 and appends them to its list in
// the order one pass over the level finds them. Returns whether one of them
// has a usable arc into t.
bool scan_level(const network& g, levels& lv, std::int32_t level, std::int32_t t, crew* team,
                interrupt::countdown& ticks, std::int64_t& looked) {
    std::int32_t* dist = lv.dist.data();
    const std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t* first = g.first.data();
    const std::int32_t* size = g.size.data();
    const std::int32_t* into_t = lv.into_t.data();
    std::atomic<unsigned char>* taken = lv.taken.get();
    const std::size_t here_at = static_cast<std::size_t>(level);
    if (lv.at.size() < here_at + 2) {
        lv.at.resize(here_at + 2);
        lv.live.resize(here_at + 2, 0);
    }
    if (lv.at[here_at].size() != lv.live[here_at]) prune_level(lv, here_at);
    const std::vector<std::int32_t>& here = lv.at[here_at];
    std::vector<std::int32_t>& onward = lv.at[here_at + 1];
    const std::int32_t next = level + 1;
    const std::size_t count = here.size();
    const bool one = count == 1;
    const int members = team ? team->members() : 1;
    const bool shared = members > 1 && (count >= shared_level || (one && size[here[0]] >= 2 * chunk_arcs));
    bool reached = false;
    auto add = [&](std::int32_t x) {
        onward.push_back(x);
        ++lv.live[here_at + 1];
        if (into_t[x] > 0) reached = true;
    };
    if (!shared) {
        for (const std::int32_t v : here) {
            const std::int32_t* w = usable_to + first[v];
            const std::int32_t* end = w + size[v];
            ticks.tick(size[v]);  // the arcs looked at
            looked += size[v];
            for (; w != end; ++w) {
                const std::int32_t x = *w;
                if (x >= 0 && dist[x] < 0 && x != t) {
                    dist[x] = next;
                    if (taken) taken[x].store(1, std::memory_order_relaxed);
                    add(x);
                }
            }
        }
        return reached;
    }
    // Members take chunks of the level (of its one vertex's list) in turn
    // and label what they claim first. The set of each level, and so every
    // label, is the same.
    auto scan = [&](std::size_t from, std::size_t to, std::vector<std::int32_t>& out) {
        auto take = [&](const std::int32_t* w, const std::int32_t* end) {
            for (; w != end; ++w) {
                const std::int32_t x = *w;
                if (x < 0 || x == t) continue;
                if (taken[x].load(std::memory_order_relaxed) == 0 &&
                    taken[x].exchange(1, std::memory_order_relaxed) == 0) {
                    dist[x] = next;
                    out.push_back(x);
                }
            }
        };
        if (one) {
            const std::int32_t* w = usable_to + first[here[0]];
            take(w + from, w + to);
            return static_cast<std::int64_t>(to - from);
        }
        std::int64_t work = 0;
        for (std::size_t i = from; i < to; ++i) {
            const std::int32_t v = here[i];
            const std::int32_t* w = usable_to + first[v];
            take(w, w + size[v]);
            work += size[v];
        }
        return work;
    };
    std::vector<std::int32_t>& into = lv.level_found;
    into.clear();
    looked += scan_in_chunks(*team, lv, one ? static_cast<std::size_t>(size[here[0]]) : count,
                             one ? static_cast<std::size_t>(chunk_arcs) : chunk_vertices, scan, into, ticks);
    for (const std::int32_t x : into) add(x);
    return reached;
}

// The vertices whose labels are looked at again lie anywhere in the
// network: their lists are asked for this many vertices ahead.
constexpr std::size_t ahead = 8;
// Fewer lost labels than this are always carried.
constexpr std::size_t give_up_from = 256;
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
inline void fetch(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); }
#elif defined(_MSC_VER)
inline void fetch(const void*) {}
#else
inline void fetch(const void* p) { __builtin_prefetch(p); }
#endif

// Runs scan(lo, hi, out) over 0 .. units - 1: on the crew's members in
// chunks where there are enough units, else on the caller; what it appends
// to out comes out in the order of one pass. Returns the work.
template <class Scan>
std::int64_t each_in_chunks(crew* team, levels& lv, std::size_t units, Scan scan,
                            std::vector<std::int32_t>& out, interrupt::countdown& ticks) {
    out.clear();
    if (team && team->members() > 1 && units >= shared_level)
        return scan_in_chunks(*team, lv, units, chunk_vertices, scan, out, ticks);
    const std::int64_t work = scan(0, units, out);
    ticks.tick(work + 1);
    return work;
}

// Splits what a pass of the carry found, in order: -(w + 1) stands for w
// going to `marked`, anything else goes to `others`. Returns how many were
// marked.
std::size_t split_found(const std::vector<std::int32_t>& found, std::vector<std::int32_t>& marked,
                        std::vector<std::int32_t>& others) {
    std::size_t count = 0;
    for (const std::int32_t x : found) {
        if (x < 0) {
            marked.push_back(-x - 1);
            ++count;
        } else {
            others.push_back(x);
        }
    }
    return count;
}

// The labels below the last labelling's t level after the phase's pushes:
// see compute_min_dist_by_bfs. Those that rise to that level or beyond are
// taken away (-1), to be found by scanning on. Each step is a pass over a
// list of vertices whose parts may run on the crew's members: a vertex's
// state (0 settled, 1 in doubt, 2 lost, 3 lost and reached at the level
// being settled) is claimed by an atomic exchange, so each vertex is taken
// once, and what the parts find is joined in order. Returns false, every
// state back at 0 and the labels as the last labelling left them, where it
// gives up for a labelling afresh.
bool carry_labels(const network& g, levels& lv, std::int32_t t, crew* team, interrupt::countdown& ticks,
                  std::int64_t& looked) {
    std::int32_t* dist = lv.dist.data();
    const edge* arcs = g.arcs.data();
    const std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t* first = g.first.data();
    const std::int32_t* size = g.size.data();
    std::atomic<unsigned char>* state = lv.state.get();
    std::atomic<unsigned char>* taken = lv.taken.get();
    const std::int32_t top = lv.top;
    const std::size_t levels_below = static_cast<std::size_t>(top);
    constexpr auto relaxed = std::memory_order_relaxed;
    for (std::size_t i = 0; i < lv.dead.size(); i += 2) dist[lv.dead[i]] = lv.dead[i + 1];
    lv.dead.clear();
    dist[t] = -1;
    // One more than the levels below: the passes name the next level's list.
    if (lv.doubt.size() <= levels_below) lv.doubt.resize(levels_below + 1);
    if (lv.pending.size() <= levels_below) lv.pending.resize(levels_below + 1);
    for (const std::int32_t x : lv.saturated) lv.doubt[static_cast<std::size_t>(dist[x])].push_back(x);
    ticks.tick(static_cast<std::int64_t>(lv.saturated.size()));
    lv.saturated.clear();
    std::vector<std::int32_t>& found = lv.carried;
    std::vector<std::int32_t>& lost = lv.lost;
    lost.clear();

    // Level by level upwards: whether each vertex in doubt keeps a usable
    // arc from one of the level below that keeps its label (those are
    // final by now). Those that do not lose theirs, and put their heads on
    // the next level in doubt. Found: -(w + 1) for w lost, x for x in doubt.
    // Once half the labels of the levels done are lost, labelling afresh
    // reads less than settling them all again (at the end of a random
    // graph's phases, s's arcs saturate and every label goes): the carry
    // gives up.
    std::size_t labelled = 0;
    for (std::int32_t k = 1; k < top; ++k) {
        std::vector<std::int32_t>& in_doubt = lv.doubt[static_cast<std::size_t>(k)];
        if (lost.size() >= give_up_from && 2 * lost.size() > labelled) {
            for (std::size_t level = static_cast<std::size_t>(k); level < levels_below; ++level) {
                for (const std::int32_t x : lv.doubt[level]) state[x].store(0, relaxed);
                lv.doubt[level].clear();
            }
            for (const std::int32_t x : lost) state[x].store(0, relaxed);
            return false;
        }
        labelled += lv.live[static_cast<std::size_t>(k)];
        if (in_doubt.empty()) continue;
        const bool onward = k + 1 < top;
        auto check = [&](std::size_t lo, std::size_t hi, std::vector<std::int32_t>& out) {
            std::int64_t work = 0;
            for (std::size_t i = lo; i < hi; ++i) {
                if (i + ahead < hi) fetch(arcs + first[in_doubt[i + ahead]]);
                const std::int32_t w = in_doubt[i];
                const edge* a = arcs + first[w];
                const std::int32_t m = size[w];
                std::int32_t j = 0;
                for (; j < m; ++j) {
                    const std::int32_t u = a[j].to;
                    if (dist[u] == k - 1 && state[u].load(relaxed) != 2 &&
                        usable_to[first[u] + a[j].rev] == w)
                        break;
                }
                work += j < m ? j + 1 : m;
                if (j < m) {
                    state[w].store(0, relaxed);
                    continue;
                }
                state[w].store(2, relaxed);
                out.push_back(-(w + 1));
                if (!onward) continue;
                const std::int32_t* heads = usable_to + first[w];
                for (j = 0; j < m; ++j) {
                    const std::int32_t x = heads[j];
                    if (x >= 0 && dist[x] == k + 1 && claim(state[x], 0, 1)) out.push_back(x);
                }
                work += m;
            }
            return work;
        };
        looked += each_in_chunks(team, lv, in_doubt.size(), check, found, ticks);
        lv.live[static_cast<std::size_t>(k)] -= split_found(found, lost,
                                                            lv.doubt[static_cast<std::size_t>(k) + 1]);
        in_doubt.clear();
    }
    if (lost.empty()) return true;

    // Each lost vertex's least label from its usable in-arcs from vertices
    // that keep theirs. Found: w, then that label.
    auto least = [&](std::size_t lo, std::size_t hi, std::vector<std::int32_t>& out) {
        std::int64_t work = 0;
        for (std::size_t i = lo; i < hi; ++i) {
            if (i + ahead < hi) fetch(arcs + first[lost[i + ahead]]);
            const std::int32_t w = lost[i];
            const edge* a = arcs + first[w];
            const std::int32_t m = size[w];
            std::int32_t best = top;
            for (std::int32_t j = 0; j < m; ++j) {
                const std::int32_t u = a[j].to;
                if (dist[u] >= 0 && dist[u] + 1 < best && state[u].load(relaxed) != 2 &&
                    usable_to[first[u] + a[j].rev] == w)
                    best = dist[u] + 1;
            }
            work += m;
            if (best < top) {
                out.push_back(w);
                out.push_back(best);
            }
        }
        return work;
    };
    looked += each_in_chunks(team, lv, lost.size(), least, found, ticks);
    std::int32_t lowest = top;
    for (std::size_t i = 0; i < found.size(); i += 2) {
        lv.pending[static_cast<std::size_t>(found[i + 1])].push_back(found[i]);
        lowest = std::min(lowest, found[i + 1]);
    }

    // Settled smallest first, level by level: a lost vertex takes the level
    // of its least label, or the one after a vertex settled just below
    // with a usable arc to it, whichever comes first. Found: -(w + 1) for w
    // settled here, x for x reached for the next level.
    for (std::int32_t level = lowest; level < top; ++level) {
        std::vector<std::int32_t>& settle = lv.pending[static_cast<std::size_t>(level)];
        if (settle.empty()) continue;
        const bool onward = level + 1 < top;
        auto take = [&](std::size_t lo, std::size_t hi, std::vector<std::int32_t>& out) {
            std::int64_t work = 0;
            for (std::size_t i = lo; i < hi; ++i) {
                if (i + ahead < hi) fetch(usable_to + first[settle[i + ahead]]);
                const std::int32_t w = settle[i];
                if (state[w].load(relaxed) == 0 || state[w].exchange(0, relaxed) == 0) continue;
                dist[w] = level;
                out.push_back(-(w + 1));
                if (!onward) continue;
                const std::int32_t* heads = usable_to + first[w];
                const std::int32_t m = size[w];
                for (std::int32_t j = 0; j < m; ++j) {
                    const std::int32_t x = heads[j];
                    if (x >= 0 && claim(state[x], 2, 3)) out.push_back(x);
                }
                work += m;
            }
            return work;
        };
        looked += each_in_chunks(team, lv, settle.size(), take, found, ticks);
        lv.live[static_cast<std::size_t>(level)] += split_found(
            found, lv.at[static_cast<std::size_t>(level)], lv.pending[static_cast<std::size_t>(level) + 1]);
        settle.clear();
    }
    for (const std::int32_t w : lost)
        if (state[w].load(relaxed) != 0) {
            state[w].store(0, relaxed);
            dist[w] = -1;
            if (taken) taken[w].store(0, relaxed);
        }
    ticks.tick(static_cast<std::int64_t>(lost.size()));
    for (std::size_t level = 1; level < levels_below; ++level)
        if (lv.at[level].size() > 2 * lv.live[level] + 64) prune_level(lv, level);
    lv.count += lost.size();
    return true;
}

// What a list no longer needs goes back: a level that held many vertices
// once keeps room for about twice what it holds now, the lists of one
// labelling's passes little more than nothing, so that the lists of all
// levels together stay within a few times the vertices labelled.
void trim(std::vector<std::int32_t>& list) {
    if (list.capacity() > 2 * list.size() + 64) {
        if (list.empty())
            std::vector<std::int32_t>().swap(list);
        else
            list.shrink_to_fit();
    }
}
void trim_lists(levels& lv) {
    for (std::vector<std::int32_t>& list : lv.at) trim(list);
    for (std::vector<std::int32_t>& list : lv.doubt) trim(list);
    for (std::vector<std::int32_t>& list : lv.pending) trim(list);
    trim(lv.lost);
    trim(lv.carried);
}

// Takes every label away, for a labelling afresh.
void forget_labels(levels& lv, interrupt::countdown& ticks) {
    std::int32_t* dist = lv.dist.data();
    std::atomic<unsigned char>* taken = lv.taken.get();
    for (std::size_t level = 0; level < lv.at.size(); ++level) {
        for (const std::int32_t v : lv.at[level])
            if (dist[v] == static_cast<std::int32_t>(level)) {
                dist[v] = -1;
                if (taken) taken[v].store(0, std::memory_order_relaxed);
            }
        ticks.tick(static_cast<std::int64_t>(lv.at[level].size()));
        lv.at[level].clear();
        lv.live[level] = 0;
    }
    lv.top = -1;
}

}  // namespace

bool compute_min_dist_by_bfs(const network& g, levels& lv, std::int32_t s, std::int32_t t, crew* team) {
    const int members = team ? team->members() : 1;
    if (members > 1 && !lv.taken) {
        lv.taken.reset(new std::atomic<unsigned char>[lv.dist.size()]);
        for (std::size_t v = 0; v < lv.dist.size(); ++v)
            lv.taken[v].store(lv.dist[v] >= 0 ? 1 : 0, std::memory_order_relaxed);
    }
    interrupt::countdown ticks = lv.ticks;  // in a register here
    std::int64_t looked = 0;
    lv.count = 0;
    std::int32_t level = 0;
    bool reached = false;
    if (lv.top >= 0) {
        // No vertex below the last t level can have a usable arc into t
        // now: t would be nearer than before.
        if (carry_labels(g, lv, t, team, ticks, looked))
            level = lv.top - 1;
        else
            forget_labels(lv, ticks);
    }
    if (lv.top < 0) {
        lv.dist[s] = 0;
        if (lv.taken) lv.taken[s].store(1, std::memory_order_relaxed);
        lv.at.resize(1);
        lv.at[0].assign(1, s);
        lv.live.assign(1, 1);
        lv.count = 1;
        reached = lv.into_t[s] > 0;
    }
    while (!reached) {
        const std::size_t before = lv.at.size() > static_cast<std::size_t>(level) + 1
                                       ? lv.at[static_cast<std::size_t>(level) + 1].size()
                                       : 0;
        reached = scan_level(g, lv, level, t, team, ticks, looked);
        const std::size_t found = lv.at[static_cast<std::size_t>(level) + 1].size() - before;
        lv.count += found;
        if (lv.at[static_cast<std::size_t>(level) + 1].empty()) break;
        ++level;
    }
    if (reached) {
        lv.top = level + 1;
        lv.dist[t] = lv.top;
        if (lv.at.size() < static_cast<std::size_t>(lv.top) + 1) {
            lv.at.resize(static_cast<std::size_t>(lv.top) + 1);
            lv.live.resize(static_cast<std::size_t>(lv.top) + 1, 0);
        }
    }
    trim_lists(lv);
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
    std::atomic<unsigned char>* leads = st.leads.get();
    search::span* spans = st.spans.data();
    const int members = team ? team->members() : 1;
    const std::int32_t top = lv.top;  // t's level
    const std::int32_t s = lv.at[0][0];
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
        const std::vector<std::int32_t>& last = lv.at[static_cast<std::size_t>(top) - 1];
        ticks.tick(static_cast<std::int64_t>(last.size()));
        for (const std::int32_t v : last)
            if (into_t[v] > 0 && dist[v] == top - 1) {
                leads[v].store(1, std::memory_order_relaxed);
                on.push_back(v);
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
    std::size_t first_level = 0;  // where level 1's vertices start in on
    for (std::int32_t d = top - 2; d >= 0; --d) {
        const std::size_t to = on.size();
        if (d == 0) {
            // Level 0 is s, and every vertex of level 1 is the head of a
            // usable arc from s.
            if (to > from) {
                leads[s].store(1, std::memory_order_relaxed);
                on.push_back(s);
            }
            first_level = from;
            break;
        }
        const std::vector<std::int32_t>& level = lv.at[static_cast<std::size_t>(d)];
        const std::size_t lo_d = 0, hi_d = level.size();
        if (hi_d - lo_d <= 4 * (to - from)) {
            // As many lead on as the level holds, near enough: each of the
            // level's vertices looks along its own list for a usable arc to
            // one that leads (4 bytes an arc, no partners to fetch).
            auto scan = [&](std::size_t lo, std::size_t hi, std::vector<std::int32_t>& out) {
                std::int64_t work = 0;
                for (std::size_t i = lo_d + lo; i < lo_d + hi; ++i) {
                    const std::int32_t v = level[i];
                    if (dist[v] != d) continue;  // it has left the level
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

    // Room for each one's arcs side by side, in the order of on, s last.
    const std::size_t total = on.size();
    const std::size_t alone = total - 1;  // s: its arcs are shared out apart
    std::vector<std::int64_t>& at = st.at;
    at.resize(total + 1);
    at[0] = 0;
    for (std::size_t i = 0; i < total; ++i) at[i + 1] = at[i] + size[on[i]];
    if (st.hops.size() < static_cast<std::size_t>(at[total]))
        st.hops.resize(static_cast<std::size_t>(at[total]));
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
        // s: the positions in its list of the arcs a search may take, in
        // order. Where few of level 1 lead on, from their side: each one's
        // arcs back to s name their partners' positions, sorted after.
        // Otherwise along list s, in chunks, each written from its own
        // start, then moved up in order.
        const std::int32_t* w = usable_to + first[s];
        const std::size_t length = static_cast<std::size_t>(size[s]);
        std::int32_t* out = hops + at[alone];
        const std::size_t leading = alone - first_level;
        std::size_t k = 0;
        if (top > 1 && 16 * leading < length) {
            for (std::size_t i = first_level; i < alone; ++i) {
                const std::int32_t x = on[i];
                const edge* a = arcs + first[x];
                for (std::int32_t j = 0; j < size[x]; ++j)
                    if (a[j].to == s && w[a[j].rev] == x) out[k++] = a[j].rev;
                looked += size[x];
            }
            std::sort(out, out + k);
            ticks.tick(static_cast<std::int64_t>(alone - first_level + k));
        } else {
            const std::int32_t next = 1;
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
                    std::size_t c = lo;
                    for (std::size_t i = lo; i < hi; ++i)
                        if (may_take(w, static_cast<std::int32_t>(i), next))
                            out[c++] = static_cast<std::int32_t>(i);
                    kept[j] = c - lo;
                }
            };
            if (members > 1 && chunks > 1)
                team->run(part);
            else
                part(0);
            for (std::size_t j = 0; j < chunks; ++j) {
                std::copy(out + j * step, out + j * step + kept[j], out + k);
                k += kept[j];
            }
            ticks.tick(static_cast<std::int64_t>(length));
            looked += static_cast<std::int64_t>(length);
        }
        spans[s] = search::span{at[alone], at[alone] + static_cast<std::int64_t>(k)};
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
    std::atomic<unsigned char>* state = lv.state.get();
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
            ticks.tick(1 + g.size[v]);
            dist[v] = -1;
            lv.dead.push_back(v);
            lv.dead.push_back(depth);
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
                if (i == depth)
                    --into_t[vertex[i - 1]];  // vertex[depth] is t
                else if (state[vertex[i]].load(std::memory_order_relaxed) == 0) {
                    state[vertex[i]].store(1, std::memory_order_relaxed);  // once a phase
                    lv.saturated.push_back(vertex[i]);
                }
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

double max_flow(network& g, std::int32_t s, std::int32_t t, trace* tr, int threads, unsigned char* from_s) {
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
            // This labelling went on until a level was empty: it labelled
            // every vertex that s reaches, and t is not one of them.
            if (from_s) {
                const std::int32_t* dist = lv.dist.data();
                for (std::int32_t v = 0; v < n; ++v) from_s[v] = dist[v] >= 0;
            }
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
