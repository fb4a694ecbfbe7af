// flowPartition, whole calls through the stand-in host, on three networks:
//   Grid     image segmentation: a 1000-by-1000 4-connected grid, an arc from
//            s to every pixel and from every pixel to t, capacities 1..100;
//   Random   10^5 nodes, 10^6 arcs at random, fractional capacities;
//   Layered  2000 layers of 50 nodes, each node with 4 arcs into the next
//            layer, s before the first layer and t after the last.
//
// Reference, timed in the same iteration on the same matrix: the plain
// procedure (one std::vector per vertex, recursive search restarted from s,
// full breadth-first labelling) with its own conversion from the matrix.
// speedup = reference / call; convert_share = the kernel's conversion of the
// matrix into its network, timed alone, over the call.
#include "arrays.h"
#include "min_cut.h"
#include "network.h"
#include "reference_flow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

struct arc {
    std::uint64_t from, to;
    double cap;
};

// An n-by-n sparse double whose entries are the arcs (rows ascend within a
// column when the arcs come in ascending `from` order).
Array toSparse(std::uint64_t n, const std::vector<arc>& arcs) {
    Array a(mxCreateSparse(n, n, arcs.size(), mxREAL));
    mwIndex* jc = mxGetJc(a.get());
    mwIndex* ir = mxGetIr(a.get());
    double* pr = mxGetPr(a.get());
    for (const arc& e : arcs) ++jc[e.to + 1];
    for (std::uint64_t j = 0; j < n; ++j) jc[j + 1] += jc[j];
    std::vector<std::uint64_t> at(jc, jc + n);
    for (const arc& e : arcs) {
        ir[at[e.to]] = e.from;
        pr[at[e.to]++] = e.cap;
    }
    return a;
}

struct problem {
    Array capacity;
    Array s, t;
};

// Node 1 is s, node n is t; pixels in between, row by row.
problem grid() {
    const std::uint64_t side = 1000, pixels = side * side, n = pixels + 2, t = n - 1;
    std::mt19937_64 rng(1);
    std::uniform_int_distribution<int> cap(1, 100);
    std::vector<arc> arcs;
    arcs.reserve(6 * pixels);
    for (std::uint64_t p = 0; p < pixels; ++p) arcs.push_back({0, p + 1, double(cap(rng))});
    for (std::uint64_t p = 0; p < pixels; ++p) {
        const std::uint64_t r = p / side, c = p % side, v = p + 1;
        if (r > 0) arcs.push_back({v, v - side, double(cap(rng))});
        if (c > 0) arcs.push_back({v, v - 1, double(cap(rng))});
        if (c + 1 < side) arcs.push_back({v, v + 1, double(cap(rng))});
        if (r + 1 < side) arcs.push_back({v, v + side, double(cap(rng))});
        arcs.push_back({v, t, double(cap(rng))});
    }
    return {toSparse(n, arcs), scalar(1), scalar(double(n))};
}

problem random() {
    const std::uint64_t n = 100000, m = 1000000;
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> cap(0.0, 1.0);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> at;
    while (at.size() < m) {
        for (std::uint64_t k = at.size(); k < m; ++k) at.push_back({rng() % n, rng() % n});
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
    }
    std::vector<arc> arcs;
    for (auto& e : at) arcs.push_back({e.first, e.second, cap(rng)});
    return {toSparse(n, arcs), scalar(1), scalar(2)};
}

problem layered() {
    const std::uint64_t layers = 2000, width = 50, n = layers * width + 2, t = n - 1;
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> cap(1, 20);
    std::vector<arc> arcs;
    for (std::uint64_t i = 0; i < width; ++i) arcs.push_back({0, 1 + i, double(cap(rng))});
    for (std::uint64_t l = 0; l + 1 < layers; ++l)
        for (std::uint64_t i = 0; i < width; ++i) {
            std::vector<std::uint64_t> next;
            while (next.size() < 4) {
                const std::uint64_t j = rng() % width;
                if (std::find(next.begin(), next.end(), j) == next.end()) next.push_back(j);
            }
            std::sort(next.begin(), next.end());
            for (std::uint64_t j : next)
                arcs.push_back({1 + l * width + i, 1 + (l + 1) * width + j, double(cap(rng))});
        }
    for (std::uint64_t i = 0; i < width; ++i) arcs.push_back({1 + (layers - 1) * width + i, t, double(cap(rng))});
    std::sort(arcs.begin(), arcs.end(), [](const arc& a, const arc& b) { return a.from < b.from; });
    return {toSparse(n, arcs), scalar(1), scalar(double(n))};
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void compare(benchmark::State& state, const problem& p) {
    static standin::Plugin plugin(pluginPath("flowPartition"));
    const mxArray* c = p.capacity.get();
    const std::uint64_t n = mxGetN(c);
    const auto* jc = reinterpret_cast<const std::uint64_t*>(mxGetJc(c));
    const auto* ir = reinterpret_cast<const std::uint64_t*>(mxGetIr(c));
    const int s = static_cast<int>(mxGetScalar(p.s.get())) - 1;
    const int t = static_cast<int>(mxGetScalar(p.t.get())) - 1;
    double callTime = 0, referenceTime = 0, convertTime = 0, val = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        reference::graph g = reference::from_sparse(n, jc, ir, mxGetPr(c));
        std::vector<unsigned char> labels;
        const double want = reference::min_cut(g, labels, s, t, flow::labels_sink_side);
        g = reference::graph();
        const auto t1 = Clock::now();
        standin::CallResult r = plugin.call(2, {c, p.s.get(), p.t.get()});
        const auto t2 = Clock::now();
        {
            flow::network net;
            flow::network_from_sparse(net, n, jc, ir, mxGetPr(c));
            benchmark::DoNotOptimize(net.arcs.data());
        }
        const auto t3 = Clock::now();
        if (!r.ok()) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        val = mxGetPr(r.out(0))[0];
        if (std::memcmp(&val, &want, sizeof val) != 0 ||
            !std::equal(labels.begin(), labels.end(), mxGetLogicals(r.out(1)),
                        [](unsigned char a, mxLogical b) { return (a != 0) == (b != 0); })) {
            state.SkipWithError("the call and the procedure disagree");
            break;
        }
        referenceTime += seconds(t0, t1);
        callTime += seconds(t1, t2);
        convertTime += seconds(t2, t3);
        state.SetIterationTime(seconds(t1, t2));
    }
    state.counters["speedup"] = referenceTime / callTime;
    state.counters["convert_share"] = convertTime / callTime;
    state.counters["reference_ms"] = 1e3 * referenceTime / static_cast<double>(state.iterations());
    state.counters["val"] = val;
}

void BM_Grid(benchmark::State& state) {
    static const problem p = grid();
    compare(state, p);
}
void BM_Random(benchmark::State& state) {
    static const problem p = random();
    compare(state, p);
}
void BM_Layered(benchmark::State& state) {
    static const problem p = layered();
    compare(state, p);
}

BENCHMARK(BM_Grid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Random)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Layered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
