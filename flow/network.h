// Residual network of a capacity graph: every arc list lives in one
// contiguous array, list u at [first[u], first[u] + size[u]), its room fixed
// when the network is made. Arcs come in mutually referencing pairs.
//
// Beside the arcs, usable_to[i] is arcs[i].to while arcs[i].cap > 0 and -1
// otherwise: the searches scan these 4 bytes per arc instead of the whole
// record. Whoever changes a capacity goes through set_cap to keep it so.
#ifndef FLOW_NETWORK_H
#define FLOW_NETWORK_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#  include <sys/mman.h>
#  include <unistd.h>
#endif

namespace flow {

// One arc of the residual network. Usable exactly when cap > 0 (so zero,
// negative and NaN capacities never carry flow). Packed to 16 bytes, as the
// searches are bound by memory traffic; cap is therefore not 8-byte aligned:
// read and write it as a member, never through a reference or pointer.
#pragma pack(push, 4)
struct edge {
    std::int32_t to;   // head vertex
    double cap;        // residual capacity
    std::int32_t rev;  // position of the partner arc within list `to`
};
#pragma pack(pop)
static_assert(sizeof(edge) == 16, "edge must pack into 16 bytes");

// Leaves new elements uninitialised: every arc is written before it is read,
// and zeroing the arc array first would cost a pass over it.
template <class T>
struct uninitialised_allocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = uninitialised_allocator<U>;
    };
    uninitialised_allocator() = default;
    template <class U>
    uninitialised_allocator(const uninitialised_allocator<U>&) {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// Counts of `count` zeros from calloc, freed with the array: a large block
// comes as fresh pages of the system's, with no zero-fill pass, and only
// the pages a call touches cost it anything. Throws std::bad_alloc.
template <class T>
using zeroed_counts = std::unique_ptr<T, void (*)(void*)>;
template <class T>
zeroed_counts<T> zeroed(std::size_t count) {
    zeroed_counts<T> counts(static_cast<T*>(std::calloc(count, sizeof(T))), std::free);
    if (!counts && count > 0) throw std::bad_alloc();
    return counts;
}

#if defined(__linux__)
// The whole pages inside [p, p + bytes): where they start, and how many
// bytes they span (0: none). The allocator's words around a block stay
// outside.
struct page_span {
    char* begin;
    std::size_t bytes, page;
};
inline page_span whole_pages(void* p, std::size_t bytes) {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    char* const c = static_cast<char*>(p);
    const std::size_t lead = (page - reinterpret_cast<std::uintptr_t>(c) % page) % page;
    if (bytes <= lead) return page_span{c, 0, page};
    return page_span{c + lead, (bytes - lead) / page * page, page};
}
#endif

// Asks the system for all pages of [p, p + bytes) at once, where it can
// (Linux 5.14 and later: MADV_POPULATE_WRITE), for a block the caller is
// about to write whole: a fresh page then costs about 0.95 us instead of
// the 1.2 us of a fault at its first touch (docs/performance.md). A block
// whose first and last pages are already there (memory the process has
// used before, as in a session's later calls) is left alone: asking would
// cost a walk over its pages for nothing. Where the system declines, each
// page comes at its first touch as before. Blocks under 64 KB are left
// alone.
inline void populate(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (bytes < (std::size_t(1) << 16)) return;
    const page_span span = whole_pages(p, bytes);
    if (span.bytes == 0) return;
    unsigned char first = 0, last = 0;
    if (mincore(span.begin, span.page, &first) == 0 &&
        mincore(span.begin + span.bytes - span.page, span.page, &last) == 0 && (first & 1) && (last & 1))
        return;
    (void)madvise(span.begin, span.bytes, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Storage for `count` values from malloc, unset, freed the same way as
// zeroed's (so that either can take the other's place): for arrays written
// before they are read. Throws std::bad_alloc.
template <class T>
zeroed_counts<T> unset(std::size_t count) {
    zeroed_counts<T> values(static_cast<T*>(std::malloc(count * sizeof(T))), std::free);
    if (!values && count > 0) throw std::bad_alloc();
    return values;
}
// The same, for arrays the caller writes whole: their pages come at once.
template <class T>
zeroed_counts<T> unset_whole(std::size_t count) {
    zeroed_counts<T> values = unset<T>(count);
    populate(values.get(), count * sizeof(T));
    return values;
}

// Which blocks of 1024 rows a part of the columns has counted in, so that
// a pass over every part's count of every row reads only those blocks:
// block b of part p is at[p * blocks + b].
struct counted_blocks {
    std::size_t blocks;
    std::vector<unsigned char> at;
    counted_blocks(std::size_t rows, int parts)
        : blocks((rows >> 10) + 1), at(static_cast<std::size_t>(parts) * blocks, 0) {}
    unsigned char* part(int p) { return at.data() + static_cast<std::size_t>(p) * blocks; }
    static void count(unsigned char* part, std::uint64_t row) { part[row >> 10] = 1; }
    bool has(int p, std::uint64_t row) const {
        return at[static_cast<std::size_t>(p) * blocks + (row >> 10)] != 0;
    }
};

struct network {
    std::vector<std::int64_t> first;  // n + 1 list starts; first[n] = room of all lists
    std::vector<std::int32_t> size;   // arcs in each list so far
    std::vector<edge, uninitialised_allocator<edge>> arcs;
    std::vector<std::int32_t, uninitialised_allocator<std::int32_t>> usable_to;

    network() = default;
    // Vertices 0 .. room.size() - 1, list u with room for room[u] arcs.
    // Precondition: room.size() and every room[u] at most 2147483647.
    explicit network(const std::vector<std::int64_t>& room);

    std::int32_t vertices() const { return static_cast<std::int32_t>(size.size()); }
    edge* list(std::int32_t u) { return arcs.data() + first[u]; }
    const edge* list(std::int32_t u) const { return arcs.data() + first[u]; }
    const edge& partner(const edge& a) const { return arcs[first[a.to] + a.rev]; }
    std::int64_t partner_index(const edge& a) const { return first[a.to] + a.rev; }

    void set_cap(std::int64_t i, double cap) {
        arcs[i].cap = cap;
        usable_to[i] = cap > 0 ? arcs[i].to : -1;
    }
};

// Appends {to, capacity, |list to|} to list `from`, then {from, 0, its
// position} to list `to`. For from = to both go to the same list, the first
// naming itself. Precondition: both lists have room left.
inline void add_edge(network& g, std::int32_t from, std::int32_t to, double capacity) {
    const std::int32_t at = g.size[from];
    const std::int64_t i = g.first[from] + at;
    g.arcs[i] = edge{to, capacity, g.size[to]};
    g.usable_to[i] = capacity > 0 ? to : -1;
    g.size[from] = at + 1;
    const std::int32_t back = g.size[to];
    const std::int64_t j = g.first[to] + back;
    g.arcs[j] = edge{from, 0.0, at};
    g.usable_to[j] = -1;
    g.size[to] = back + 1;
}

// Largest number of arcs one list may hold (positions are 32-bit).
constexpr std::int64_t max_list_length = 2147483647;

// The network of an n-by-n compressed-sparse-column matrix: the stored entry
// (ir[k], j) becomes add_edge(ir[k], j, value k), column by column and
// within a column in storage order. With `logicals`, a stored true is
// capacity 1 and a stored false capacity 0. Returns false, leaving g empty,
// when some list would exceed max_list_length arcs. With `threads` above
// one, that many threads share the work (the same network; 4 bytes of
// scratch per node and thread).
// Preconditions: n <= 2147483647, ir[k] < n. Cost: O(n + stored entries),
// and O(n · threads) with threads.
bool network_from_sparse(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                         const double* values, int threads = 1);
bool network_from_sparse(network& g, std::uint64_t n, const std::uint64_t* jc, const std::uint64_t* ir,
                         const unsigned char* logicals, int threads = 1);

// Gives the network's memory back, its largest arrays in `threads` parts at
// once where the system lets a process drop its pages itself (Linux): a
// call's network of some hundred megabytes takes the single thread that
// frees it about 20 ms, half of that in two or more parts. g is left empty.
void release(network& g, int threads);

// True when t can be reached from s along arcs of capacity +Inf alone, that
// is when the maximum s-t flow is unbounded. Cost: O(n + arcs).
bool has_infinite_path(const network& g, std::int32_t s, std::int32_t t);

}  // namespace flow

#endif
