/*
 * Both labellings are breadth-first searches over the residual arcs, one following them forward
 * and the other against their direction, and they rely on usable_to agreeing with the capacities.
 */
#include "min_cut.h"

#include "../host/interrupt.h"

#include <algorithm>
#include <vector>

namespace flow {

void check_reachability_from(const network& g, unsigned char* labels, std::int32_t v) {
    std::fill(labels, labels + g.vertices(), 0);
    std::vector<std::int32_t> queue(static_cast<std::size_t>(g.vertices()));
    std::size_t head = 0, tail = 0;
    labels[v] = 1;
    queue[tail++] = v;
    interrupt::countdown ticks;
    while (head < tail) {
        const std::int32_t u = queue[head++];
        ticks.tick(g.size[u]);  // the arcs looked at
        const std::int32_t* w = g.usable_to.data() + g.first[u];
        const std::int32_t* end = w + g.size[u];
        for (; w != end; ++w)
            if (*w >= 0 && !labels[*w]) {
                // Labelled when queued, not when taken out, so parallel arcs cannot queue a vertex
                // twice and overrun the n entries.
                labels[*w] = 1;
                queue[tail++] = *w;
            }
    }
}

void check_reachability_to(const network& g, unsigned char* labels, std::int32_t v) {
    std::fill(labels, labels + g.vertices(), 0);
    std::vector<std::int32_t> queue(static_cast<std::size_t>(g.vertices()));
    std::size_t head = 0, tail = 0;
    labels[v] = 1;
    queue[tail++] = v;
    interrupt::countdown ticks;
    while (head < tail) {
        const std::int32_t u = queue[head++];
        ticks.tick(g.size[u]);  // the arcs looked at
        const edge* a = g.list(u);
        const edge* end = a + g.size[u];
        // Arcs into u are found through their partners in u's own list: an unused x -> u of
        // capacity 3 shows here as u -> x with capacity 0, yet its partner is usable, so x is
        // labelled.
        for (; a != end; ++a)
            if (!labels[a->to] && g.usable_to[g.partner_index(*a)] >= 0) {
                labels[a->to] = 1;
                queue[tail++] = a->to;
            }
    }
}

}  // namespace flow
