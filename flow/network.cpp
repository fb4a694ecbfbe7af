#include "network.h"

#include "../host/interrupt.h"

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

}  // namespace

bool network_from_sparse(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                         const double* values) {
    return fill(g, n, jc, ir, [values](std::uint64_t k) { return values[k]; });
}

bool network_from_sparse(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                         const unsigned char* logicals) {
    return fill(g, n, jc, ir, [logicals](std::uint64_t k) { return logicals[k] ? 1.0 : 0.0; });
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

}  // namespace flow
