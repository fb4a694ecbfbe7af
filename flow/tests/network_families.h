// Generators of the classic maximum-flow families, written from their
// published definitions, for the engine equivalence tests (at small sizes)
// and the flow benchmark (at full size). Each returns the arc list (from, to,
// capacity; 0-based nodes) with s and t; capacities are whole numbers
// unless said. Deterministic for a given seed.
#ifndef FLOW_TESTS_NETWORK_FAMILIES_H
#define FLOW_TESTS_NETWORK_FAMILIES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace families {

struct arc {
    std::uint64_t from, to;
    double cap;
};

struct network {
    std::uint64_t n = 0, s = 0, t = 0;
    std::vector<arc> arcs;
};

inline double whole_in(std::mt19937_64& rng, int lo, int hi) {
    return static_cast<double>(std::uniform_int_distribution<int>(lo, hi)(rng));
}

// GENRMF (Goldfarb and Grigoriadis): b frames, each an a-by-a grid whose
// neighbours are joined both ways with capacity c2·a·a; node (x, y) of frame
// i joins one node of frame i + 1, chosen by a random permutation of the
// frame, with a capacity drawn from c1 .. c2. s is the first node of the
// first frame, t the last node of the last.
inline network genrmf(std::uint64_t a, std::uint64_t b, std::uint64_t seed, int c1 = 1, int c2 = 10000) {
    std::mt19937_64 rng(seed);
    network g;
    const std::uint64_t frame = a * a;
    g.n = frame * b;
    g.s = 0;
    g.t = g.n - 1;
    const double inner = static_cast<double>(c2) * static_cast<double>(frame);
    std::vector<std::uint64_t> perm(frame);
    for (std::uint64_t f = 0; f < b; ++f) {
        const std::uint64_t base = f * frame;
        for (std::uint64_t y = 0; y < a; ++y)
            for (std::uint64_t x = 0; x < a; ++x) {
                const std::uint64_t v = base + y * a + x;
                if (x > 0) g.arcs.push_back({v, v - 1, inner});
                if (x + 1 < a) g.arcs.push_back({v, v + 1, inner});
                if (y > 0) g.arcs.push_back({v, v - a, inner});
                if (y + 1 < a) g.arcs.push_back({v, v + a, inner});
            }
        if (f + 1 == b) break;
        std::iota(perm.begin(), perm.end(), 0);
        std::shuffle(perm.begin(), perm.end(), rng);
        for (std::uint64_t k = 0; k < frame; ++k)
            g.arcs.push_back({base + k, base + frame + perm[k], whole_in(rng, c1, c2)});
    }
    return g;
}

// AK (Cherkassky and Goldberg's family that is hard for push-relabel): 4k + 6
// nodes and 6k + 7 arcs in two modules of 2k + 2 nodes, s and t. The first
// is a path p_0 .. p_k fed by s with capacity k + 1, whose arcs carry one
// unit less at each step, and from each p_i an exit of one unit through q_i
// into t; the second a path r_0 .. r_k fed likewise, whose unit exits w_i
// join a second path w_0 .. w_k into t, so that the distances to t grow
// along both. One unit arc p_k -> r_k joins them.
inline network ak(std::uint64_t k) {
    network g;
    g.n = 4 * k + 6;
    g.s = 0;
    g.t = 1;
    const std::uint64_t p = 2, q = p + k + 1, r = q + k + 1, w = r + k + 1;
    const double big = static_cast<double>(k + 1);
    g.arcs.push_back({g.s, p, big});
    for (std::uint64_t i = 0; i < k; ++i) g.arcs.push_back({p + i, p + i + 1, static_cast<double>(k - i)});
    for (std::uint64_t i = 0; i <= k; ++i) {
        g.arcs.push_back({p + i, q + i, 1});
        g.arcs.push_back({q + i, g.t, 1});
    }
    g.arcs.push_back({g.s, r, big});
    for (std::uint64_t i = 0; i < k; ++i) g.arcs.push_back({r + i, r + i + 1, big});
    for (std::uint64_t i = 0; i <= k; ++i) g.arcs.push_back({r + i, w + i, 1});
    for (std::uint64_t i = 0; i < k; ++i) g.arcs.push_back({w + i, w + i + 1, static_cast<double>(i + 1)});
    g.arcs.push_back({w + k, g.t, big});
    g.arcs.push_back({p + k, r + k, 1});
    return g;
}

// AK in the published generator's layout (Cherkassky and Goldberg's `ak`,
// the generator distributed with their push-relabel codes): the modules of
// ak() above, 4k + 6 nodes and 6k + 7 arcs, numbered as a DIMACS file of the
// generator numbers them, s first (1 there, 0 here) and t last (n), and
// with a large capacity on every arc into t. The generator's source was not
// at hand when this was written, so its numbering inside the modules is
// reconstructed: the first module's path p_0 .. p_k then its exits q_0 ..
// q_k, each from the s end; the second module numbered from its t end, its
// path r_k .. r_0 then its exits w_k .. w_0. Numbered this way (and not
// from the s end, as in ak()), a vertex on the second module's path lists
// its neighbour towards the far end first, the order that made push-relabel
// quadratic here, as it was on the published networks. The arcs out of s
// keep k + 1, all that the modules can pass: a large capacity there leaves
// a surplus at p_0 and r_0 that cannot reach t, on which LEMON's preflow
// becomes quadratic (1.1 s at k = 2048), which it was not on the published
// networks. The maximum flow is 2k + 2, as in ak().
inline network ak_published(std::uint64_t k, double large = 1e9) {
    network g;
    g.n = 4 * k + 6;
    g.s = 0;
    g.t = g.n - 1;
    const std::uint64_t p = 1, q = p + k + 1, r_last = q + k + 1, w_last = r_last + k + 1;
    auto r = [&](std::uint64_t i) { return r_last + (k - i); };
    auto w = [&](std::uint64_t i) { return w_last + (k - i); };
    const double most = static_cast<double>(k + 1);
    g.arcs.push_back({g.s, p, most});
    for (std::uint64_t i = 0; i < k; ++i) g.arcs.push_back({p + i, p + i + 1, static_cast<double>(k - i)});
    for (std::uint64_t i = 0; i <= k; ++i) {
        g.arcs.push_back({p + i, q + i, 1});
        g.arcs.push_back({q + i, g.t, large});
    }
    g.arcs.push_back({g.s, r(0), most});
    for (std::uint64_t i = 0; i < k; ++i) g.arcs.push_back({r(i), r(i + 1), most});
    for (std::uint64_t i = 0; i <= k; ++i) g.arcs.push_back({r(i), w(i), 1});
    for (std::uint64_t i = 0; i < k; ++i) g.arcs.push_back({w(i), w(i + 1), static_cast<double>(i + 1)});
    g.arcs.push_back({w(k), g.t, large});
    g.arcs.push_back({p + k, r(k), 1});
    return g;
}

// Random level graph (the Washington generator's RLG): `levels` levels of
// `width` nodes; s feeds every node of the first level and every node of
// the last feeds t (capacity 3 · most each), each other node has arcs to 3
// distinct random nodes of the next level with capacities 1 .. most.
inline network level_graph(std::uint64_t levels, std::uint64_t width, std::uint64_t seed, int most = 10000) {
    std::mt19937_64 rng(seed);
    network g;
    g.n = levels * width + 2;
    g.s = 0;
    g.t = g.n - 1;
    const double ample = 3.0 * most;
    for (std::uint64_t i = 0; i < width; ++i) g.arcs.push_back({g.s, 1 + i, ample});
    for (std::uint64_t l = 0; l + 1 < levels; ++l)
        for (std::uint64_t i = 0; i < width; ++i) {
            std::uint64_t next[3];
            for (int e = 0; e < 3; ++e) {
                do next[e] = rng() % width;
                while (width >= 3 && std::find(next, next + e, next[e]) != next + e);
                g.arcs.push_back({1 + l * width + i, 1 + (l + 1) * width + next[e], whole_in(rng, 1, most)});
            }
        }
    for (std::uint64_t i = 0; i < width; ++i) g.arcs.push_back({1 + (levels - 1) * width + i, g.t, ample});
    return g;
}

// Random sparse: m distinct arcs between random nodes, capacities 1 .. most;
// s and t the first two nodes.
inline network random_sparse(std::uint64_t n, std::uint64_t m, std::uint64_t seed, int most = 100) {
    std::mt19937_64 rng(seed);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> at;
    while (at.size() < m) {
        for (std::uint64_t k = at.size(); k < m; ++k) at.push_back({rng() % n, rng() % n});
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
    }
    network g;
    g.n = n;
    g.s = 0;
    g.t = 1;
    for (const auto& e : at) g.arcs.push_back({e.first, e.second, whole_in(rng, 1, most)});
    return g;
}

// A segmentation lattice: a 2-D grid side x side, 4- or 8-connected, or a
// 3-D volume side^3, 6-connected; s (node 0) feeds every cell and every cell
// feeds t (the last node); capacities 1 .. most, or uniform in (0, 1) when
// not whole.
inline network lattice(std::uint64_t side, int dims, int neighbours, std::uint64_t seed, bool whole = true,
                       int most = 100) {
    std::mt19937_64 rng(seed);
    auto cap = [&] {
        return whole ? whole_in(rng, 1, most) : std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    };
    network g;
    const std::uint64_t cells = dims == 2 ? side * side : side * side * side;
    g.n = cells + 2;
    g.s = 0;
    g.t = g.n - 1;
    g.arcs.reserve(cells * static_cast<std::uint64_t>(2 + neighbours));
    const std::uint64_t stride[3] = {1, side, side * side};
    for (std::uint64_t p = 0; p < cells; ++p) {
        const std::uint64_t v = p + 1;
        g.arcs.push_back({g.s, v, cap()});
        g.arcs.push_back({v, g.t, cap()});
        for (int d = 0; d < dims; ++d) {
            const std::uint64_t x = p / stride[d] % side;
            if (x > 0) g.arcs.push_back({v, v - stride[d], cap()});
            if (x + 1 < side) g.arcs.push_back({v, v + stride[d], cap()});
        }
        if (dims == 2 && neighbours == 8) {
            const std::uint64_t x = p % side, y = p / side;
            if (x > 0 && y > 0) g.arcs.push_back({v, v - side - 1, cap()});
            if (x + 1 < side && y > 0) g.arcs.push_back({v, v - side + 1, cap()});
            if (x > 0 && y + 1 < side) g.arcs.push_back({v, v + side - 1, cap()});
            if (x + 1 < side && y + 1 < side) g.arcs.push_back({v, v + side + 1, cap()});
        }
    }
    return g;
}

// Interactive segmentation as a user builds its graph (Boykov and Jolly):
// a side x side grey image (a bright disc and a darker square on a mid-grey
// gradient, with Gaussian noise), 4-connected, each neighbour pair joined
// both ways by exp(-beta (I_p - I_q)^2) with beta = 1 / (2 mean (I_p - I_q)^2),
// and terminal weights lambda times the negative log-likelihoods of the
// pixel under two Gaussian intensity models, foreground (0.75, 0.1) and
// background (0.35, 0.15): s -> p carries -log P(I_p | background) and
// p -> t carries -log P(I_p | foreground). Pixels are nodes 0 .. side^2 - 1
// in column-major order, as the image's linear indices; s and t are the
// last two nodes. Capacities are fractions.
inline network segmentation(std::uint64_t side, std::uint64_t seed, double lambda = 1.0) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.08);
    const std::uint64_t pixels = side * side;
    std::vector<double> image(pixels);
    const double c = static_cast<double>(side) / 2, r = static_cast<double>(side) / 4;
    for (std::uint64_t x = 0; x < side; ++x)
        for (std::uint64_t y = 0; y < side; ++y) {
            const double dx = static_cast<double>(x) - c, dy = static_cast<double>(y) - c * 0.8;
            double v = 0.3 + 0.2 * static_cast<double>(x) / static_cast<double>(side);
            if (dx * dx + dy * dy < r * r) v = 0.75;
            if (x > side / 8 && x < side / 4 && y > side / 8 && y < side / 3) v = 0.55;
            image[x * side + y] = v + noise(rng);  // column-major: x is the column
        }
    auto at = [&](std::uint64_t x, std::uint64_t y) { return image[x * side + y]; };
    double sum = 0;
    std::uint64_t pairs = 0;
    for (std::uint64_t x = 0; x < side; ++x)
        for (std::uint64_t y = 0; y < side; ++y) {
            if (y + 1 < side) sum += (at(x, y) - at(x, y + 1)) * (at(x, y) - at(x, y + 1)), ++pairs;
            if (x + 1 < side) sum += (at(x, y) - at(x + 1, y)) * (at(x, y) - at(x + 1, y)), ++pairs;
        }
    const double beta = 1.0 / (2.0 * sum / static_cast<double>(pairs));
    auto minus_log = [](double v, double mean, double sigma) {
        const double z = (v - mean) / sigma;
        return 0.5 * z * z + std::log(sigma * 2.5066282746310002);
    };
    network g;
    g.n = pixels + 2;
    g.s = pixels;
    g.t = pixels + 1;
    g.arcs.reserve(pixels * 6);
    for (std::uint64_t x = 0; x < side; ++x)
        for (std::uint64_t y = 0; y < side; ++y) {
            const std::uint64_t p = x * side + y;
            const double v = at(x, y);
            auto join = [&](std::uint64_t q) {
                const double d = v - image[q];
                g.arcs.push_back({p, q, std::exp(-beta * d * d)});
            };
            if (x > 0) join(p - side);
            if (x + 1 < side) join(p + side);
            if (y > 0) join(p - 1);
            if (y + 1 < side) join(p + 1);
            g.arcs.push_back({g.s, p, lambda * std::max(0.0, minus_log(v, 0.35, 0.15))});
            g.arcs.push_back({p, g.t, lambda * std::max(0.0, minus_log(v, 0.75, 0.1))});
        }
    return g;
}

}  // namespace families

#endif
