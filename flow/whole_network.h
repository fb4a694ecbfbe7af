// The compact whole-number network that the engines for whole-number
// capacities (search_trees.cpp, push_relabel.cpp) share: its census of the
// matrix, its build, the labelling of a cut side on it, and the run of an
// engine from the matrix to val and labels. Internal to those engines.
//
// Why any exact engine gives the procedure's result: when every capacity
// that can carry flow is a whole number and their sum stays below 2^53,
// every sum max_flow forms is exact, so its value is the maximum flow value.
// The vertices reachable from s in the residual network of any maximum flow
// form the smallest source side of a minimum cut, and those that reach t
// the sink side of the largest one; both depend on the minimum cuts only,
// not on the flow. So arcs that cannot lie on a minimum cut's crossing
// (into s, out of t, self-loops, unusable ones) are dropped, parallel and
// opposite arcs between two vertices become one pair, arcs at s or t become
// per-vertex terminal capacities, and +Inf (and anything above the
// cheapest trivial cut) becomes that cut's capacity plus one.
#ifndef FLOW_WHOLE_NETWORK_H
#define FLOW_WHOLE_NETWORK_H

#include "../host/interrupt.h"
#include "min_cut.h"
#include "network.h"
#include "parallel.h"
#include "search_trees.h"
#include "trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace flow {
namespace whole {

constexpr double exact_below = 9007199254740992.0;              // 2^53
constexpr std::uint64_t most_entries = std::uint64_t(1) << 30;  // arc positions stay 32-bit
constexpr double infinity = std::numeric_limits<double>::infinity();

// The compact network: per vertex its arcs in one array, each arc with its
// residual capacity and the position of its opposite arc; s and t have no
// arcs, their arcs live on as terminal[v] (> 0: residual from s; < 0: minus
// the residual to t).
template <class C>
struct compact_network {
    using cap_type = C;
    struct arc {
        std::int32_t head;
        std::int32_t sister;
        C cap;
    };
    std::vector<std::int32_t> first;  // n + 1
    std::vector<arc, uninitialised_allocator<arc>> arcs;
    std::vector<C> terminal;
    std::int64_t flow = 0;  // pushed on s -> t and s -> v -> t directly
    // Ints the build or an engine no longer needs (`spare_size` of them, or
    // none), for the next step's own use: memory the call has already
    // touched, where fresh pages cost a fault each.
    zeroed_counts<std::int32_t> spare{nullptr, std::free};
    std::size_t spare_size = 0;
    // The spare ints if there are at least `count`, otherwise new ones; unset
    // either way.
    zeroed_counts<std::int32_t> take_spare(std::size_t count) {
        const bool enough = spare && spare_size >= count;
        spare_size = 0;
        if (enough) return std::move(spare);
        spare.reset();
        return unset<std::int32_t>(count);
    }
    void leave_spare(zeroed_counts<std::int32_t> ints, std::size_t count) {
        spare = std::move(ints);
        spare_size = count;
    }
};

// v resized to `size` values, all of which the caller writes, its pages
// asked for at once (populate) where one thread writes them: on several,
// their first touches share the cost.
template <class V>
void resize_whole(V& v, std::size_t size, int threads) {
    v.reserve(size);
    if (threads <= 1) populate(v.data(), size * sizeof(typename V::value_type));
    v.resize(size);
}
// v as `size` copies of `value`, its pages asked for at once.
template <class V>
void assign_whole(V& v, std::size_t size, typename V::value_type value) {
    v.reserve(size);
    populate(v.data(), size * sizeof(typename V::value_type));
    v.assign(size, value);
}

// The work of columns j .. j + 1023: `per` units per column and per entry,
// counted once per 1024 columns.
inline std::int64_t columns_work(std::uint64_t n, const std::uint64_t* jc, std::uint64_t j,
                                 std::int64_t per) {
    const std::uint64_t next = n - j > 1024 ? j + 1024 : n;
    return per * static_cast<std::int64_t>(next - j + jc[next] - jc[j]);
}

// What the first pass over the entries finds.
struct census {
    double finite = 0;  // sum of the finite usable values
    double out_of_s = 0, into_t = 0;
    double finite_out_of_s = 0;          // the finite entries of s's row
    std::uint64_t infinite_out_of_s = 0;  // and the infinite ones
    bool has_infinite = false;
    bool repeats = false;  // a row stored twice in one column
};

template <class Value>
bool take_census_of(std::uint64_t from, std::uint64_t to, std::uint64_t n, const std::uint64_t* jc,
                    const std::uint64_t* ir, Value value, std::uint64_t s, std::uint64_t t, census& c,
                    bool polls) {
    interrupt::countdown ticks;
    // The sums in registers, not through c: each entry's addition then waits
    // for the last one only.
    double finite = c.finite, out_of_s = c.out_of_s, into_t = c.into_t, finite_out_of_s = c.finite_out_of_s;
    std::uint64_t infinite_out_of_s = c.infinite_out_of_s;
    bool has_infinite = c.has_infinite, repeats = c.repeats;
    auto keep = [&] {
        c.finite = finite;
        c.out_of_s = out_of_s;
        c.into_t = into_t;
        c.finite_out_of_s = finite_out_of_s;
        c.infinite_out_of_s = infinite_out_of_s;
        c.has_infinite = has_infinite;
        c.repeats = repeats;
    };
    for (std::uint64_t j = from; j < to; ++j) {
        if (polls && j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 1));
        std::uint64_t previous = 0;
        const std::uint64_t begin = jc[j], end = jc[j + 1];
        const bool column_t = j == t;
        for (std::uint64_t k = begin; k < end; ++k) {
            const std::uint64_t i = ir[k];
            if (i < previous) return false;
            if (i == previous && k > begin) repeats = true;
            previous = i;
            const double v = value(k);
            if (!(v > 0)) continue;
            if (v == infinity) {
                has_infinite = true;
            } else {
                if (v != std::floor(v)) return false;
                finite += v;  // exact: whole numbers below 2^53
                if (finite >= exact_below) return false;
            }
            if (i == s && j != s) {
                out_of_s += v;
                if (v == infinity)
                    ++infinite_out_of_s;
                else
                    finite_out_of_s += v;
            }
            if (column_t && i != t) into_t += v;
        }
    }
    keep();
    return true;
}

// The census of the whole matrix, by `threads` threads over parts of the
// columns: each part's sums are whole numbers below 2^53, so adding the
// parts' in any order gives the sums of one pass.
template <class Value>
bool take_census(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
                 std::uint64_t s, std::uint64_t t, census& c, int threads = 1) {
    if (jc[n] >= most_entries) return false;
    if (threads <= 1) return take_census_of(0, n, n, jc, ir, value, s, t, c, true);
    std::vector<census> parts(static_cast<std::size_t>(threads));
    std::vector<unsigned char> fine(static_cast<std::size_t>(threads), 0);
    run_column_parts(n, jc, threads, [&](int p, std::uint64_t from, std::uint64_t to, bool caller) {
        fine[static_cast<std::size_t>(p)] = take_census_of(from, to, n, jc, ir, value, s, t,
                                                           parts[static_cast<std::size_t>(p)], caller);
    });
    for (int p = 0; p < threads; ++p) {
        const census& q = parts[static_cast<std::size_t>(p)];
        if (!fine[static_cast<std::size_t>(p)]) return false;
        c.finite += q.finite;
        if (c.finite >= exact_below) return false;
        c.out_of_s += q.out_of_s;
        c.into_t += q.into_t;
        c.finite_out_of_s += q.finite_out_of_s;
        c.infinite_out_of_s += q.infinite_out_of_s;
        c.has_infinite = c.has_infinite || q.has_infinite;
        c.repeats = c.repeats || q.repeats;
    }
    return true;
}

// One more than the largest maximum flow without a path of infinite arcs.
inline std::int64_t cut_limit(const census& c) {
    return static_cast<std::int64_t>(std::min({c.finite, c.out_of_s, c.into_t})) + 1;
}

// Whether 32-bit capacities hold a network cut to `limit`: a pair of
// opposite arcs holds up to 2 * limit.
inline bool narrow(std::int64_t limit) { return limit <= std::numeric_limits<std::int32_t>::max() / 2; }

// A stored value as a capacity cut to `limit`; 0 where it cannot carry flow.
inline std::int64_t cut_to(double v, std::int64_t limit) {
    if (!(v > 0)) return 0;
    return v >= static_cast<double>(limit) ? limit : static_cast<std::int64_t>(v);
}

// Builds g from the matrix with every capacity cut to `limit`, which exceeds
// the capacity of some cut (so of every minimum cut) and so changes none.
template <class C, class Value>
void build(compact_network<C>& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
           Value value, std::int32_t s, std::int32_t t, std::int64_t limit) {
    auto capped = [limit](double v) { return cut_to(v, limit); };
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
        if (v % 1024 == 0) ticks.tick(4096);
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
    // Both passes merge each vertex's column and row: ticks as the scatter's.
    g.first.assign(n + 1, 0);
    for (std::int32_t v = 0; v < vertices; ++v) {
        if (v % 1024 == 0) ticks.tick(columns_work(n, jc, static_cast<std::uint64_t>(v), 2));
        neighbours_above(v, [&](std::int32_t w, std::int64_t, std::int64_t) {
            ++g.first[v + 1];
            ++g.first[w + 1];
        });
    }
    for (std::uint64_t u = 0; u < n; ++u) g.first[u + 1] += g.first[u];
    resize_whole(g.arcs, static_cast<std::size_t>(g.first[n]), 1);
    std::vector<std::int32_t> at(g.first.begin(), g.first.end() - 1);
    auto* arcs = g.arcs.data();
    for (std::int32_t v = 0; v < vertices; ++v) {
        if (v % 1024 == 0)
            ticks.tick(columns_work(n, jc, static_cast<std::uint64_t>(v), 4));  // scattered writes
        neighbours_above(v, [&](std::int32_t w, std::int64_t forward, std::int64_t backward) {
            const std::int32_t a = at[v]++, b = at[w]++;
            arcs[a] = {w, b, static_cast<C>(forward)};
            arcs[b] = {v, a, static_cast<C>(backward)};
        });
    }
}

// The position of row `row` within column j (its entry's index), or -1.
inline std::int64_t find_row(const std::uint64_t* jc, const std::uint64_t* ir, std::uint64_t j,
                             std::uint64_t row) {
    const std::uint64_t* b = ir + jc[j];
    const std::uint64_t* e = ir + jc[j + 1];
    if (e - b <= 8) {
        for (const std::uint64_t* k = b; k != e; ++k)
            if (*k >= row) return *k == row ? k - ir : -1;
        return -1;
    }
    const std::uint64_t* k = std::lower_bound(b, e, row);
    return k != e && *k == row ? k - ir : -1;
}

// Column j of a matrix without repeated rows into the compact network, as
// build_symmetric and build_sparse write it: where j is t, the capacity of
// the entry (s, t) goes to `direct`; where j is s, nothing (arcs into s);
// otherwise each inner entry k (row i, neither s, t nor j) goes to
// inner(k, i), which returns false to stop the column (and write_column
// returns false), and what goes s -> j -> t is pushed at once into `direct`,
// term[j] left as the residual from s (> 0) or minus that to t (< 0). On
// entry term[j] holds the capacity j -> t.
template <class C, class Capped, class Inner>
bool write_column(C* term, const std::uint64_t* jc, const std::uint64_t* ir, Capped capped_at,
                  std::uint64_t su, std::uint64_t tu, std::uint64_t j, std::int64_t& direct, Inner inner) {
    if (j == su) return true;
    if (j == tu) {
        const std::int64_t k = find_row(jc, ir, tu, su);
        if (k >= 0) direct += capped_at(static_cast<std::uint64_t>(k));
        return true;
    }
    std::int64_t from_s = 0;
    for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) {
        const std::uint64_t i = ir[k];
        if (i == su) {
            from_s = capped_at(k);
            continue;
        }
        if (i == tu || i == j) continue;  // out of t; a loop
        if (!inner(k, i)) return false;
    }
    const std::int64_t to_t = term[j];
    direct += std::min(from_s, to_t);
    term[j] = static_cast<C>(from_s - to_t);
    return true;
}

// The arcs v -> t of column t, as the capacity to t in term[v], which
// write_column then turns into what is left after the push s -> v -> t.
template <class C, class Capped>
void arcs_into_t(C* term, const std::uint64_t* jc, const std::uint64_t* ir, Capped capped_at, std::uint64_t su,
                 std::uint64_t tu) {
    for (std::uint64_t k = jc[tu]; k < jc[tu + 1]; ++k)
        if (ir[k] != su && ir[k] != tu) term[ir[k]] = static_cast<C>(capped_at(k));
}

// Where list j holds the arc of entry k of column j, whose row is r: the
// entry's offset in the column less the rows s, t and j stored before it
// (`dead`: which of them column j holds, bits 1, 2 and 4).
inline std::int64_t arc_position(const std::int32_t* first, unsigned char dead, const std::uint64_t* jc,
                                 std::uint64_t su, std::uint64_t tu, std::uint64_t j, std::uint64_t k,
                                 std::uint64_t r) {
    const std::int64_t before = ((dead & 1) && su < r) + ((dead & 2) && tu < r) + ((dead & 4) && j < r);
    return first[j] + static_cast<std::int64_t>(k - jc[j]) - before;
}

// The same network as build, from a matrix whose pattern is symmetric
// between inner vertices (an entry (i, j) for every stored (j, i), i and j
// neither s nor t) and whose rows ascend strictly, as a segmentation graph's
// does: then list j is column j's entries but those of rows s, t and j, in
// storage order, each the arc j -> i with the capacity of the entry (j, i),
// and its opposite arc sits at the entry (j, i) of column i. So every arc is
// written from its own entry and its opposite's, found by a search in a short
// column, with no transpose; `threads` threads share the columns. Returns
// false, leaving g to be built by build, when the pattern is not symmetric.
// Precondition: the census found rows ascending without repeats.
template <class C, class Value>
bool build_symmetric(compact_network<C>& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                     Value value, std::int32_t s, std::int32_t t, std::int64_t limit, int threads) {
    const std::uint64_t su = static_cast<std::uint64_t>(s), tu = static_cast<std::uint64_t>(t);
    auto capped_at = [limit, value](std::uint64_t k) { return cut_to(value(k), limit); };
    // A look at a few columns first: a network of arcs one way (layered
    // graphs, GENRMF, AK) shows it at once, before any pass over the matrix.
    for (std::uint64_t probe = 0; probe < 64 && probe < n; ++probe) {
        const std::uint64_t j = probe * n / 64;
        if (j == su || j == tu) continue;
        for (std::uint64_t k = jc[j]; k < jc[j + 1] && k < jc[j] + 8; ++k) {
            const std::uint64_t i = ir[k];
            if (i != su && i != tu && i != j && find_row(jc, ir, i, j) < 0) return false;
        }
    }
    // Which of rows s, t and j column j holds: bits 1, 2 and 4.
    std::vector<unsigned char> dead(n);
    std::vector<std::int64_t> part_arcs(static_cast<std::size_t>(threads) + 1, 0);
    assign_whole(g.first, n + 1, 0);
    std::int32_t* first = g.first.data();
    run_column_parts(n, jc, threads, [&](int p, std::uint64_t from, std::uint64_t to, bool caller) {
        interrupt::countdown ticks;
        std::int64_t arcs = 0;
        for (std::uint64_t j = from; j < to; ++j) {
            if (caller && j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 1));
            unsigned char d = 0;
            std::int64_t inner = 0;
            if (j != su && j != tu) {
                d = static_cast<unsigned char>((find_row(jc, ir, j, su) >= 0 ? 1 : 0) |
                                               (find_row(jc, ir, j, tu) >= 0 ? 2 : 0) |
                                               (find_row(jc, ir, j, j) >= 0 ? 4 : 0));
                inner = static_cast<std::int64_t>(jc[j + 1] - jc[j]) - (d & 1) - ((d >> 1) & 1) -
                        ((d >> 2) & 1);
            }
            dead[j] = d;
            first[j] = static_cast<std::int32_t>(inner);  // its count, for now
            arcs += inner;
        }
        part_arcs[static_cast<std::size_t>(p) + 1] = arcs;
    });
    for (int p = 0; p < threads; ++p)
        part_arcs[static_cast<std::size_t>(p) + 1] += part_arcs[static_cast<std::size_t>(p)];
    run_column_parts(n, jc, threads, [&](int p, std::uint64_t from, std::uint64_t to, bool) {
        std::int64_t at = part_arcs[static_cast<std::size_t>(p)];
        for (std::uint64_t j = from; j < to; ++j) {
            const std::int64_t count = first[j];
            first[j] = static_cast<std::int32_t>(at);
            at += count;
        }
    });
    first[n] = static_cast<std::int32_t>(part_arcs[static_cast<std::size_t>(threads)]);
    resize_whole(g.arcs, static_cast<std::size_t>(first[n]), threads);
    assign_whole(g.terminal, n, 0);
    arcs_into_t(g.terminal.data(), jc, ir, capped_at, su, tu);
    auto position = [&](std::uint64_t j, std::uint64_t k, std::uint64_t row) {
        return arc_position(first, dead[j], jc, su, tu, j, k, row);
    };
    std::vector<unsigned char> lopsided(static_cast<std::size_t>(threads), 0);
    std::vector<std::int64_t> pushed(static_cast<std::size_t>(threads), 0);
    auto* arcs = g.arcs.data();
    C* term = g.terminal.data();
    run_column_parts(n, jc, threads, [&](int p, std::uint64_t from, std::uint64_t to, bool caller) {
        interrupt::countdown ticks;
        std::int64_t direct = 0;
        for (std::uint64_t j = from; j < to; ++j) {
            if (caller && j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 3));
            std::int64_t a = first[j];  // the column's inner entries fill list j in order
            const bool written = write_column(
                term, jc, ir, capped_at, su, tu, j, direct, [&](std::uint64_t, std::uint64_t i) {
                    const std::int64_t opposite = find_row(jc, ir, i, j);
                    if (opposite < 0) return false;
                    const std::int64_t b = position(i, static_cast<std::uint64_t>(opposite), j);
                    arcs[a++] = {static_cast<std::int32_t>(i), static_cast<std::int32_t>(b),
                                 static_cast<C>(capped_at(static_cast<std::uint64_t>(opposite)))};
                    return true;
                });
            if (!written) {
                lopsided[static_cast<std::size_t>(p)] = 1;
                return;
            }
        }
        pushed[static_cast<std::size_t>(p)] = direct;
    });
    for (int p = 0; p < threads; ++p)
        if (lopsided[static_cast<std::size_t>(p)]) {
            g = compact_network<C>();
            return false;
        }
    for (int p = 0; p < threads; ++p) g.flow += pushed[static_cast<std::size_t>(p)];
    return true;
}

// The same network as build, from a matrix whose rows ascend strictly in
// each column, in two passes and without a transpose, on `threads` threads
// over parts of the columns. List v is column v's entries but those of rows
// s, t and v, in storage order, each the arc v -> i (its capacity from the
// entry (v, i), or 0 where there is none), then one arc v -> j for each
// entry (v, j) without an opposite entry (j, v), in column order. An entry
// with an opposite one is written from its own column and finds its sister
// there, as build_symmetric does; one without is written into both lists at
// once. The parts give the network one thread gives: each part counts the
// arcs it adds to each list's tail in a count of its own, and takes the
// places after those of the parts before it. The counts come zeroed from
// the system, and a part's are read back only in the blocks of rows it
// added to (a band, on layered networks). Precondition: the census found
// rows ascending without repeats.
template <class C, class Value>
void build_sparse(compact_network<C>& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                  Value value, std::int32_t s, std::int32_t t, std::int64_t limit, int threads = 1) {
    const std::uint64_t su = static_cast<std::uint64_t>(s), tu = static_cast<std::uint64_t>(t);
    auto capped_at = [limit, value](std::uint64_t k) { return cut_to(value(k), limit); };
    const int parts = threads > 1 && n > 0 ? threads : 1;
    const std::size_t np = static_cast<std::size_t>(parts);
    // Which of rows s, t and j column j holds: bits 1, 2 and 4.
    std::vector<unsigned char> dead;
    assign_whole(dead, n, 0);
    // Column j's inner entries, then each list's length, then its start.
    assign_whole(g.first, n + 1, 0);
    std::int32_t* first = g.first.data();
    // Part p's arcs from entries without an opposite one, per list; then the
    // place of its first one.
    zeroed_counts<std::int32_t> counts = zeroed<std::int32_t>(np * n);
    std::int32_t* count = counts.get();
    // On one part: n ints, which push-relabel takes over as its current arcs
    // and writes whole.
    if (parts == 1) populate(count, n * sizeof(std::int32_t));
    counted_blocks counted(n, parts);
    // Which entries have no opposite entry, found by the first pass for the
    // second: entry k of part p is bit k + 64 p, so that no two parts share
    // a word.
    std::vector<std::uint64_t> lone((jc[n] + 64 * np) / 64 + 1, 0);
    std::uint64_t* alone = lone.data();
    run_column_parts(n, jc, parts, [&](int p, std::uint64_t from, std::uint64_t to, bool caller) {
        interrupt::countdown ticks;
        std::int32_t* mine = count + static_cast<std::size_t>(p) * n;
        unsigned char* blocks = counted.part(p);
        const std::uint64_t shift = 64 * static_cast<std::uint64_t>(p);
        for (std::uint64_t j = from; j < to; ++j) {
            if (caller && j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 2));
            if (j == su || j == tu) continue;
            unsigned char d = 0;
            std::int64_t inner = 0;
            for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) {
                const std::uint64_t i = ir[k];
                if (i == su)
                    d |= 1;
                else if (i == tu)
                    d |= 2;
                else if (i == j)
                    d |= 4;
                else {
                    ++inner;
                    if (find_row(jc, ir, i, j) < 0) {
                        ++mine[i];
                        counted_blocks::count(blocks, i);
                        alone[(k + shift) >> 6] |= std::uint64_t(1) << ((k + shift) & 63);
                    }
                }
            }
            dead[j] = d;
            first[j] = static_cast<std::int32_t>(inner);
        }
    });
    // Lists in runs of vertices: each run's lengths, then its start, then
    // the lists' starts and each part's place in each tail.
    std::vector<std::int64_t> run_arcs(np + 1, 0);
    auto lists = [&](int p, bool place) {
        const std::uint64_t from = part_begin(n, parts, p), to = part_begin(n, parts, p + 1);
        std::int64_t at = place ? run_arcs[static_cast<std::size_t>(p)] : 0;
        for (std::uint64_t v = from; v < to; ++v) {
            std::int64_t tail = 0;
            for (int q = 0; q < parts; ++q) {
                if (!counted.has(q, v)) continue;
                std::int32_t& c = count[static_cast<std::size_t>(q) * n + v];
                const std::int64_t mine = c;
                if (place) c = static_cast<std::int32_t>(at + first[v] + tail);
                tail += mine;
            }
            const std::int64_t length = first[v] + tail;
            if (place) first[v] = static_cast<std::int32_t>(at);
            at += length;
        }
        if (!place || parts == 1) run_arcs[static_cast<std::size_t>(p) + 1] = at;
    };
    if (parts > 1) {
        run_parts(parts, [&](int p) { lists(p, false); });
        for (std::size_t p = 0; p < np; ++p) run_arcs[p + 1] += run_arcs[p];
    }
    run_parts(parts, [&](int p) { lists(p, true); });  // one part starts at 0: no count of its lists first
    const std::int64_t at = run_arcs[np];
    first[n] = static_cast<std::int32_t>(at);
    resize_whole(g.arcs, static_cast<std::size_t>(at), parts);
    assign_whole(g.terminal, n, 0);
    C* term = g.terminal.data();
    arcs_into_t(term, jc, ir, capped_at, su, tu);
    auto position = [&](std::uint64_t j, std::uint64_t k, std::uint64_t r) {
        return arc_position(first, dead[j], jc, su, tu, j, k, r);
    };
    auto* arcs = g.arcs.data();
    std::vector<std::int64_t> pushed(np, 0);
    run_column_parts(n, jc, parts, [&](int p, std::uint64_t from, std::uint64_t to, bool caller) {
        interrupt::countdown ticks;
        std::int32_t* place = count + static_cast<std::size_t>(p) * n;
        const std::uint64_t shift = 64 * static_cast<std::uint64_t>(p);
        std::int64_t direct = 0;
        for (std::uint64_t j = from; j < to; ++j) {
            if (caller && j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 3));
            std::int64_t next = first[j];  // the column's inner entries fill list j in order
            write_column(term, jc, ir, capped_at, su, tu, j, direct, [&](std::uint64_t k, std::uint64_t i) {
                const std::int64_t a = next++;
                if (!(alone[(k + shift) >> 6] >> ((k + shift) & 63) & 1)) {
                    const std::int64_t opposite = find_row(jc, ir, i, j);
                    const std::int64_t b = position(i, static_cast<std::uint64_t>(opposite), j);
                    arcs[a] = {static_cast<std::int32_t>(i), static_cast<std::int32_t>(b),
                               static_cast<C>(capped_at(static_cast<std::uint64_t>(opposite)))};
                } else {
                    const std::int32_t b = place[i]++;
                    arcs[a] = {static_cast<std::int32_t>(i), b, 0};
                    arcs[b] = {static_cast<std::int32_t>(j), static_cast<std::int32_t>(a),
                               static_cast<C>(capped_at(k))};
                }
                return true;
            });
        }
        pushed[static_cast<std::size_t>(p)] = direct;
    });
    for (const std::int64_t direct : pushed) g.flow += direct;
    g.leave_spare(std::move(counts), np * n);
}

// The compact network of the matrix after its census: the symmetric
// pattern's build where it applies, the two-pass build for other matrices
// without repeated rows, the general one otherwise.
template <class C, class Value>
void convert(compact_network<C>& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
             Value value, std::int32_t s, std::int32_t t, const census& c, std::int64_t limit, int threads) {
    if (c.repeats)
        build(g, n, jc, ir, value, s, t, limit);
    else if (!build_symmetric(g, n, jc, ir, value, s, t, limit, threads))
        build_sparse(g, n, jc, ir, value, s, t, limit, threads);
}

// f(g) on an empty compact network whose capacities hold a network cut to
// `limit` (a pair of opposite arcs holds up to 2 * limit): 32-bit where they
// fit, 64-bit otherwise.
template <class F>
auto with_compact_network(std::int64_t limit, F f) {
    if (narrow(limit)) {
        compact_network<std::int32_t> g;
        return f(g);
    }
    compact_network<std::int64_t> g;
    return f(g);
}

// One side of the cut on the residual network: reaching t (sink) or
// reachable from s.
template <bool sink, class C>
void label(compact_network<C>& g, std::int32_t s, std::int32_t t, std::vector<unsigned char>& labels) {
    const std::size_t n = g.terminal.size();
    const auto* A = g.arcs.data();
    labels.assign(n, 0);
    const zeroed_counts<std::int32_t> ints = g.take_spare(n);
    std::int32_t* queue = ints.get();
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

// Whether every sum of flow an engine forms stays below 2^61, so that a
// 64-bit sum of two of them cannot overflow: all that leaves s bounds the
// flow into t and every excess, and each arc out of s gives at most its
// value and at most `limit`. Engines decline other inputs (Dinic's method
// takes them, in doubles).
constexpr double most_out_of_s = 2305843009213693952.0;  // 2^61
inline bool sums_fit(const census& c, std::int64_t limit) {
    return c.finite_out_of_s + static_cast<double>(c.infinite_out_of_s) * static_cast<double>(limit) <
           most_out_of_s;
}

// An engine's run from the matrix: the census (declined unless whole
// numbers, or where sums_fit says no), the build with 32-bit capacities
// where they fit and 64-bit ones otherwise, `maximise(g)` (which leaves g.flow the maximum flow and
// g.terminal[v] > 0 exactly for the vertices it seeds the source side
// with: residual from s, or excess the engine kept), then the labelling.
template <class Value, class Maximise>
search_tree_result solve(std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Value value,
                         std::int32_t s, std::int32_t t, cut_side side, std::vector<unsigned char>& labels,
                         Maximise maximise, int threads = 1, trace* tr = nullptr) {
    labels.clear();
    auto clock = std::chrono::steady_clock::now();
    census c;
    const bool whole = take_census(n, jc, ir, value, static_cast<std::uint64_t>(s),
                                   static_cast<std::uint64_t>(t), c, threads);
    if (tr) tr->census = lap(clock);
    if (!whole) return search_tree_result{search_tree_outcome::declined, 0.0};
    // Without a path of infinite arcs the maximum flow is at most the
    // finite sum (cut at what s reaches through infinite arcs) and at most
    // each trivial cut.
    const std::int64_t limit = cut_limit(c);
    if (!sums_fit(c, limit)) return search_tree_result{search_tree_outcome::declined, 0.0};
    return with_compact_network(limit, [&](auto& g) {
        convert(g, n, jc, ir, value, s, t, c, limit, threads);
        if (tr) {
            tr->convert = lap(clock);
            tr->arcs = static_cast<std::int64_t>(g.arcs.size());
            tr->threads = threads;
        }
        // An engine that knows the side when it ends (the search trees)
        // labels it itself.
        bool labelled = false;
        if constexpr (std::is_invocable_v<Maximise&, decltype(g)&, cut_side, std::vector<unsigned char>&>) {
            g.leave_spare(zeroed_counts<std::int32_t>(nullptr, std::free), 0);  // none of its use
            labelled = maximise(g, side, labels);
        } else
            maximise(g);
        if (tr) tr->solve = lap(clock);
        // The limit exceeds every cut without infinite arcs: a flow reaching
        // it crosses one made of infinite arcs only.
        if (g.flow >= limit) {
            labels.clear();
            return search_tree_result{search_tree_outcome::unbounded, infinity};
        }
        if (labelled) {
            labels[static_cast<std::size_t>(side == cut_side::sink ? t : s)] = 1;
        } else {
            if (side == cut_side::sink)
                label<true>(g, s, t, labels);
            else
                label<false>(g, s, t, labels);
        }
        if (tr) tr->label = lap(clock);
        return search_tree_result{search_tree_outcome::finished, static_cast<double>(g.flow)};
    });
}

}  // namespace whole
}  // namespace flow

#endif
