#include "network.h"

#include "../host/interrupt.h"
#include "parallel.h"

#include <limits>

#if !defined(__GNUC__) && (defined(_M_X64) || defined(_M_IX86))
#  include <xmmintrin.h>
#endif

namespace flow {

network::network(const std::vector<std::int64_t>& room) : first(room.size() + 1), size(room.size(), 0) {
    std::int64_t total = 0;
    for (std::size_t u = 0; u < room.size(); ++u) {
        first[u] = total;
        total += room[u];
    }
    first[room.size()] = total;
    arcs.resize(static_cast<std::size_t>(total));
    usable_to.resize(static_cast<std::size_t>(total));
}

namespace {

// A hint that *p is about to be written. GCC and clang have the builtin;
// Visual Studio has only the SSE instruction's intrinsic.
inline void prefetch_for_write(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#elif defined(_M_X64) || defined(_M_IX86)
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
    (void)p;
#endif
}

// The work of columns j .. j + 1023: `per` units per column and per entry.
// Counted once per 1024 columns, so that a loop over columns pays for its
// look at the host's interrupt once in 1024 turns.
std::int64_t columns_work(std::uint64_t n, const std::uint64_t* jc, std::uint64_t j, std::int64_t per) {
    const std::uint64_t next = n - j > 1024 ? j + 1024 : n;
    return per * static_cast<std::int64_t>(next - j + jc[next] - jc[j]);
}

// The same network as fill, built by `parts` threads: every arc's position
// in its list follows from its entry's rank within its row (the forward arc)
// or its column (the backward arc), so each part of the columns writes its
// arcs where the sequence of add_edge calls would have put them.
//   List u holds, in add_edge order: the forward arcs of row u's entries in
//   columns below u (by column), then column u's entries in storage order
//   (a backward arc each, a diagonal entry's forward arc just before its
//   own), then the forward arcs of row u's entries in columns above u. The
//   rank of an entry within its row, r, is counted per part (each part's
//   count of each row, then summed over the parts before it), so the forward
//   arc of (u, j) sits at r when j < u and at r + |column u| when j > u.
// Scratch: 4 bytes per node and part, 4 per node. The counts come zeroed
// from the system and are read back only in the blocks of 1024 rows a part
// counted in (a band around its columns, and rows s and t, on an image's
// graph): neither a zero-fill pass nor a look at every part's count of
// every row. Precondition as fill's, and fewer than 2^32 entries.
template <class Capacity>
bool fill_in_parts(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                   Capacity capacity, int parts) {
    // rank[p n + u]: row u's entries in part p; then where part p's start in row u.
    const zeroed_counts<std::uint32_t> ranks = zeroed<std::uint32_t>(static_cast<std::size_t>(parts) * n);
    std::uint32_t* rank = ranks.get();
    counted_blocks counted(n, parts);
    // below[u]: row u's entries in columns below u (within u's own part, then all).
    std::vector<std::uint32_t> below(n, 0);
    auto each_part = [&](auto&& body) {
        run_column_parts(n, jc, parts, [&](int p, std::uint64_t from, std::uint64_t to, bool caller) {
            interrupt::countdown ticks;
            body(p, from, to, ticks, caller);
        });
    };
    each_part([&](int p, std::uint64_t from, std::uint64_t to, interrupt::countdown& ticks, bool caller) {
        std::uint32_t* count = rank + static_cast<std::size_t>(p) * n;
        unsigned char* mine = counted.part(p);
        for (std::uint64_t j = from; j < to; ++j) {
            if (caller && j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 1));
            for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) {
                const std::uint64_t u = ir[k];
                ++count[u];
                counted_blocks::count(mine, u);
                if (u > j && u < to) ++below[u];
            }
        }
    });
    // Each part's start within each row, list sizes, and where the column
    // block of each list starts.
    std::vector<unsigned char> too_long(static_cast<std::size_t>(parts), 0);
    std::vector<std::int64_t> part_arcs(static_cast<std::size_t>(parts) + 1, 0);
    g.size.assign(n, 0);
    g.first.assign(n + 1, 0);
    each_part([&](int p, std::uint64_t from, std::uint64_t to, interrupt::countdown& ticks, bool caller) {
        std::int64_t sum = 0;
        for (std::uint64_t u = from; u < to; ++u) {
            if (caller && u % 1024 == 0) ticks.tick(static_cast<std::int64_t>(parts) * 1024);
            std::uint64_t at = 0, own = 0;
            for (int q = 0; q < parts; ++q) {
                if (q == p) own = at;
                if (!counted.has(q, u)) continue;  // none there
                std::uint32_t& c = rank[static_cast<std::size_t>(q) * n + u];
                const std::uint32_t here = c;
                c = static_cast<std::uint32_t>(at);
                at += here;
            }
            below[u] = static_cast<std::uint32_t>(own + below[u]);
            const std::uint64_t size = at + (jc[u + 1] - jc[u]);
            if (size > static_cast<std::uint64_t>(max_list_length)) too_long[static_cast<std::size_t>(p)] = 1;
            g.size[u] = static_cast<std::int32_t>(size);
            sum += static_cast<std::int64_t>(size);
        }
        part_arcs[static_cast<std::size_t>(p) + 1] = sum;
    });
    for (unsigned char t : too_long)
        if (t) {
            g = network();
            return false;
        }
    for (int p = 0; p < parts; ++p)
        part_arcs[static_cast<std::size_t>(p) + 1] += part_arcs[static_cast<std::size_t>(p)];
    g.arcs.resize(static_cast<std::size_t>(part_arcs[static_cast<std::size_t>(parts)]));
    g.usable_to.resize(g.arcs.size());
    each_part([&](int p, std::uint64_t from, std::uint64_t to, interrupt::countdown&, bool) {
        std::int64_t at = part_arcs[static_cast<std::size_t>(p)];
        for (std::uint64_t u = from; u < to; ++u) {
            g.first[u] = at;
            at += g.size[u];
        }
    });
    g.first[n] = part_arcs[static_cast<std::size_t>(parts)];

    edge* arcs = g.arcs.data();
    std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t* first = g.first.data();
    each_part([&](int p, std::uint64_t from, std::uint64_t to, interrupt::countdown& ticks, bool caller) {
        std::uint32_t* next = rank + static_cast<std::size_t>(p) * n;
        for (std::uint64_t j = from; j < to; ++j) {
            if (caller && j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 4));  // scattered writes
            const std::int32_t column = static_cast<std::int32_t>(j);
            std::int64_t diagonal = 0;  // column j's diagonal entries so far, two arcs each
            for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) {
                const std::uint64_t u = ir[k];
                const double cap = capacity(k);
                std::int64_t back = static_cast<std::int64_t>(k - jc[j]) + diagonal + below[j];
                std::int64_t forward;
                if (u == j) {  // both in list j, the first naming itself
                    forward = back++;
                    ++diagonal;
                    ++next[u];
                } else {
                    const std::uint32_t r = next[u]++;
                    forward = u > j ? r : r + static_cast<std::int64_t>(jc[u + 1] - jc[u]);
                }
                const std::int64_t f = first[u] + forward, b = first[j] + back;
                arcs[f] = edge{column, cap, static_cast<std::int32_t>(u == j ? forward : back)};
                usable_to[f] = cap > 0 ? column : -1;
                arcs[b] = edge{static_cast<std::int32_t>(u), 0.0, static_cast<std::int32_t>(forward)};
                usable_to[b] = -1;
            }
        }
    });
    return true;
}

template <class Capacity>
bool fill(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Capacity capacity) {
    // List u receives one arc per entry of row u and one per entry of column u.
    std::vector<std::int64_t> room(n, 0);
    interrupt::countdown ticks;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 1));
        room[j] += static_cast<std::int64_t>(jc[j + 1] - jc[j]);
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) ++room[ir[k]];
    }
    for (std::int64_t r : room)
        if (r > max_list_length) {
            g = network();
            return false;
        }
    g = network(room);

    // add_edge(ir[k], j, capacity k) in order, with each list's start and
    // length side by side: the rows' lists are written in scattered order.
    // usable_to follows in one sweep after: a second scattered stream of
    // writes here cost more than reading the arcs again.
    struct slot {
        std::int64_t first;
        std::int64_t size;
    };
    std::vector<slot> at(n);
    for (std::uint64_t u = 0; u < n; ++u) at[u] = slot{g.first[u], 0};
    edge* arcs = g.arcs.data();
    constexpr std::uint64_t ahead = 16;
    const std::uint64_t stored = jc[n];
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::int32_t to = static_cast<std::int32_t>(j);
        if (j % 1024 == 0) ticks.tick(columns_work(n, jc, j, 4));  // scattered writes
        for (std::uint64_t k = jc[j]; k < jc[j + 1]; ++k) {
            if (k + ahead < stored) {
                const slot& later = at[ir[k + ahead]];
                prefetch_for_write(arcs + later.first + later.size);
                prefetch_for_write(&at[ir[k + 2 * ahead < stored ? k + 2 * ahead : k]]);
            }
            const std::int32_t from = static_cast<std::int32_t>(ir[k]);
            const double cap = capacity(k);
            slot& f = at[from];
            slot& b = at[j];
            const std::int32_t rev = static_cast<std::int32_t>(b.size);  // before, as add_edge
            const std::int32_t pos = static_cast<std::int32_t>(f.size++);
            arcs[f.first + pos] = edge{to, cap, rev};
            arcs[b.first + b.size++] = edge{from, 0.0, pos};
        }
    }
    for (std::uint64_t u = 0; u < n; ++u) g.size[u] = static_cast<std::int32_t>(at[u].size);
    std::int32_t* usable_to = g.usable_to.data();
    const std::int64_t total = g.first[n];
    for (std::int64_t i = 0; i < total; ++i) usable_to[i] = arcs[i].cap > 0 ? arcs[i].to : -1;
    return true;
}

template <class Capacity>
bool build(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir, Capacity capacity,
           int threads) {
    // Per-part ranks are 32-bit.
    if (threads > 1 && n > 0 && jc[n] < (std::uint64_t(1) << 32))
        return fill_in_parts(g, n, jc, ir, capacity, threads);
    return fill(g, n, jc, ir, capacity);
}

}  // namespace

bool network_from_sparse(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                         const double* values, int threads) {
    return build(
        g, n, jc, ir, [values](std::uint64_t k) { return values[k]; }, threads);
}

bool network_from_sparse(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                         const unsigned char* logicals, int threads) {
    return build(
        g, n, jc, ir, [logicals](std::uint64_t k) { return logicals[k] ? 1.0 : 0.0; }, threads);
}

bool has_infinite_path(const network& g, std::int32_t s, std::int32_t t) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<unsigned char> seen(static_cast<std::size_t>(g.vertices()), 0);
    std::vector<std::int32_t> queue{s};
    seen[s] = 1;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::int32_t u = queue[head];
        if (u == t) return true;
        const edge* a = g.list(u);
        for (std::int32_t i = 0; i < g.size[u]; ++i)
            if (a[i].cap == inf && !seen[a[i].to]) {
                seen[a[i].to] = 1;
                queue.push_back(a[i].to);
            }
    }
    return false;
}

namespace {

// Drops the pages that lie wholly inside [data, data + bytes) in `parts`
// parts side by side.
void drop_pages(void* data, std::size_t bytes, int parts) {
#if defined(__linux__)
    const page_span span = whole_pages(data, bytes);
    const std::uint64_t pages = span.bytes / span.page;
    run_parts(parts, [&](int p) {
        const std::uint64_t from = part_begin(pages, parts, p), to = part_begin(pages, parts, p + 1);
        if (to > from) (void)madvise(span.begin + from * span.page, (to - from) * span.page, MADV_DONTNEED);
    });
#else
    (void)data;
    (void)bytes;
    (void)parts;
#endif
}

}  // namespace

void release(network& g, int threads) {
    // Below some megabytes a helper costs more than it saves.
    constexpr std::size_t alone = std::size_t(1) << 24;
    const std::size_t arc_bytes = g.arcs.size() * sizeof(edge);
    if (threads > 1 && arc_bytes >= alone) {
        drop_pages(g.arcs.data(), arc_bytes, threads);
        drop_pages(g.usable_to.data(), g.usable_to.size() * sizeof(std::int32_t), threads);
    }
    g = network();
}

}  // namespace flow
