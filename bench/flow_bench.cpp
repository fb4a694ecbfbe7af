// flowPartition, whole calls through the stand-in host, against Boost's
// boykov_kolmogorov_max_flow and push_relabel_max_flow and the plain
// procedure (flow/tests/reference_flow.h), on the same matrices in the same
// run. Families (whole-number capacities 1..100 unless said):
//   Grid       segmentation: a 1000-by-1000 4-connected grid, an arc from s
//              to every pixel and from every pixel to t;
//   Volume     a 100x100x100 6-connected volume, terminal arcs as in Grid;
//   Random     10^5 nodes, 10^6 arcs at random, s = 1, t = 2;
//   Layered    2000 layers of 50 nodes, each node with 4 arcs into the next
//              layer (capacities 1..20), s before the first, t after the last;
//   Fractional Random with capacities in (0, 1): the Dinic path, against the
//              procedure only.
//   ConvertRandom  flow::network_from_sparse alone on the Random matrix.
// The procedure takes about a minute on Grid and Volume: there it runs on
// GridSmall (300x300) and VolumeSmall (40^3), with the call on the same.
//
// Boost gets an adjacency_list (vecS, directedS) in which opposite entries
// (i, j) and (j, i) share one edge pair, as the engine's own network does;
// its build from the matrix is timed apart (boost_*_build_ms) from the
// solve (boost_*_ms). Counters, per method: milliseconds per run, and the
// ratio of each Boost method (build + solve, and solve alone) to the call;
// search_trees = 1 where the call takes the search-tree engine, 0 where
// Dinic's; convert_share = that engine's conversion of the matrix, timed
// alone, over the call.
// Every run is made in a forked child, which also gives its peak resident
// memory above what it held before the run (*_peak_mb; the call's outputs
// count, the input matrix does not).
#include "arrays.h"
#include "engine_choice.h"
#include "network.h"
#include "platform.h"
#include "reference_flow.h"
#include "search_trees.h"

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/boykov_kolmogorov_max_flow.hpp>
#include <boost/graph/push_relabel_max_flow.hpp>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

bool sameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

struct arc {
    std::uint64_t from, to;
    double cap;
};

// An n-by-n sparse double whose entries are the arcs, rows ascending.
Array toSparse(std::uint64_t n, std::vector<arc> arcs) {
    std::sort(arcs.begin(), arcs.end(),
              [](const arc& a, const arc& b) { return a.to != b.to ? a.to < b.to : a.from < b.from; });
    Array a(mxCreateSparse(n, n, arcs.size(), mxREAL));
    mwIndex* jc = mxGetJc(a.get());
    mwIndex* ir = mxGetIr(a.get());
    double* pr = mxGetPr(a.get());
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        ++jc[arcs[k].to + 1];
        ir[k] = arcs[k].from;
        pr[k] = arcs[k].cap;
    }
    for (std::uint64_t j = 0; j < n; ++j) jc[j + 1] += jc[j];
    return a;
}

struct problem {
    Array capacity;
    Array s, t;
};

// Node 1 is s, node n is t; the cells in between, in storage order.
problem lattice(std::uint64_t side, int dims) {
    const std::uint64_t cells = dims == 2 ? side * side : side * side * side, n = cells + 2, t = n - 1;
    std::mt19937_64 rng(dims);
    std::uniform_int_distribution<int> cap(1, 100);
    std::vector<arc> arcs;
    arcs.reserve((2 + 2 * dims) * cells);
    const std::uint64_t stride[3] = {1, side, side * side};
    for (std::uint64_t p = 0; p < cells; ++p) {
        const std::uint64_t v = p + 1;
        arcs.push_back({0, v, double(cap(rng))});
        arcs.push_back({v, t, double(cap(rng))});
        for (int d = 0; d < dims; ++d) {
            const std::uint64_t x = p / stride[d] % side;
            if (x > 0) arcs.push_back({v, v - stride[d], double(cap(rng))});
            if (x + 1 < side) arcs.push_back({v, v + stride[d], double(cap(rng))});
        }
    }
    return {toSparse(n, arcs), scalar(1), scalar(double(n))};
}

problem random(bool whole) {
    const std::uint64_t n = 100000, m = 1000000;
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::uniform_int_distribution<int> cap(1, 100);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> at;
    while (at.size() < m) {
        for (std::uint64_t k = at.size(); k < m; ++k) at.push_back({rng() % n, rng() % n});
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
    }
    std::vector<arc> arcs;
    arcs.reserve(at.size());
    for (auto& e : at) arcs.push_back({e.first, e.second, whole ? double(cap(rng)) : fraction(rng)});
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
            for (std::uint64_t j : next)
                arcs.push_back({1 + l * width + i, 1 + (l + 1) * width + j, double(cap(rng))});
        }
    for (std::uint64_t i = 0; i < width; ++i)
        arcs.push_back({1 + (layers - 1) * width + i, t, double(cap(rng))});
    return {toSparse(n, arcs), scalar(1), scalar(double(n))};
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// ---- Boost's graph, the documented interior-property form
using Traits = boost::adjacency_list_traits<boost::vecS, boost::vecS, boost::directedS>;
using Graph = boost::adjacency_list<
    boost::vecS, boost::vecS, boost::directedS,
    boost::property<boost::vertex_index_t, long,
                    boost::property<boost::vertex_color_t, boost::default_color_type,
                                    boost::property<boost::vertex_distance_t, long,
                                                    boost::property<boost::vertex_predecessor_t,
                                                                    Traits::edge_descriptor>>>>,
    boost::property<boost::edge_capacity_t, long,
                    boost::property<boost::edge_residual_capacity_t, long,
                                    boost::property<boost::edge_reverse_t, Traits::edge_descriptor>>>>;

struct matrix_view {
    std::uint64_t n;
    const std::uint64_t *jc, *ir;
    const double* pr;
    int s, t;
};

matrix_view view(const problem& p) {
    const mxArray* c = p.capacity.get();
    return {mxGetN(c),
            reinterpret_cast<const std::uint64_t*>(mxGetJc(c)),
            reinterpret_cast<const std::uint64_t*>(mxGetIr(c)),
            mxGetPr(c),
            static_cast<int>(mxGetScalar(p.s.get())) - 1,
            static_cast<int>(mxGetScalar(p.t.get())) - 1};
}

// The stored value of entry (i, j), or 0.
double entry(const matrix_view& m, std::uint64_t i, std::uint64_t j) {
    const std::uint64_t* b = m.ir + m.jc[j];
    const std::uint64_t* e = m.ir + m.jc[j + 1];
    const std::uint64_t* k = std::lower_bound(b, e, i);
    return k != e && *k == i ? m.pr[k - m.ir] : 0.0;
}

void build_boost(Graph& g, const matrix_view& m) {
    g = Graph(m.n);
    auto cap = boost::get(boost::edge_capacity, g);
    auto rev = boost::get(boost::edge_reverse, g);
    for (std::uint64_t j = 0; j < m.n; ++j)
        for (std::uint64_t k = m.jc[j]; k < m.jc[j + 1]; ++k) {
            const std::uint64_t i = m.ir[k];
            if (!(m.pr[k] > 0) || i == j) continue;
            const double back = entry(m, j, i);
            if (i > j && back > 0) continue;  // the pair comes with (j, i)
            const auto e = boost::add_edge(i, j, g).first;
            const auto r = boost::add_edge(j, i, g).first;
            cap[e] = static_cast<long>(m.pr[k]);
            cap[r] = back > 0 ? static_cast<long>(back) : 0;
            rev[e] = r;
            rev[r] = e;
        }
}

enum class method { call, boost_bk, boost_pr, procedure };

struct outcome {
    double val = 0;
    double build = 0, solve = 0;  // seconds; the call is all `solve`
    double peak_mb = 0;
    std::vector<unsigned char> labels;
};

outcome run(method how, const problem& p) {
    static standin::Plugin plugin(pluginPath("flowPartition"));
    const matrix_view m = view(p);
    outcome o;
    const auto t0 = Clock::now();
    if (how == method::call) {
        standin::CallResult r = plugin.call(2, {p.capacity.get(), p.s.get(), p.t.get()});
        o.solve = seconds(t0, Clock::now());
        if (!r.ok()) return o;
        o.val = mxGetPr(r.out(0))[0];
        const mxLogical* z = mxGetLogicals(r.out(1));
        o.labels.assign(z, z + m.n);
    } else if (how == method::procedure) {
        reference::graph g = reference::from_sparse(m.n, m.jc, m.ir, m.pr);
        o.val = reference::min_cut(g, o.labels, m.s, m.t, mexapi::labelsSinkSide);
        o.solve = seconds(t0, Clock::now());
    } else {
        Graph g;
        build_boost(g, m);
        const auto t1 = Clock::now();
        o.build = seconds(t0, t1);
        o.val = static_cast<double>(how == method::boost_bk ? boost::boykov_kolmogorov_max_flow(g, m.s, m.t)
                                                            : boost::push_relabel_max_flow(g, m.s, m.t));
        o.solve = seconds(t1, Clock::now());
    }
    return o;
}

long status_kb(const char* field) {
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t len = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, len) == 0) kb = std::atol(line + len);
        std::fclose(f);
    }
    return kb;
}

// One run in a child process, so that its peak resident memory above what
// it held before (freed heap handed back first, the high-water mark reset)
// is its own; the times, the value, the labels and the peak come back
// through a pipe.
outcome run_apart(method how, const problem& p) {
    outcome o;
    int fd[2];
    if (pipe(fd) != 0) return o;
    const pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        malloc_trim(0);
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = status_kb("VmRSS:");
        outcome r = run(how, p);
        r.peak_mb = static_cast<double>(status_kb("VmHWM:") - before) / 1024.0;
        const double head[4] = {r.val, r.build, r.solve, r.peak_mb};
        const std::uint64_t count = r.labels.size();
        bool ok = write(fd[1], head, sizeof head) == sizeof head && write(fd[1], &count, 8) == 8;
        for (std::size_t at = 0; ok && at < count;) {
            const ssize_t w = write(fd[1], r.labels.data() + at, count - at);
            ok = w > 0;
            at += ok ? static_cast<std::size_t>(w) : 0;
        }
        _exit(ok ? 0 : 1);
    }
    close(fd[1]);
    double head[4];
    std::uint64_t count = 0;
    auto read_all = [&](void* to, std::size_t size) {
        for (std::size_t at = 0; at < size;) {
            const ssize_t r = read(fd[0], static_cast<char*>(to) + at, size - at);
            if (r <= 0) return false;
            at += static_cast<std::size_t>(r);
        }
        return true;
    };
    if (read_all(head, sizeof head) && read_all(&count, 8)) {
        o.labels.resize(count);
        if (read_all(o.labels.data(), count)) {
            o.val = head[0];
            o.build = head[1];
            o.solve = head[2];
            o.peak_mb = head[3];
        } else {
            o.labels.clear();
        }
    }
    close(fd[0]);
    waitpid(child, nullptr, 0);
    return o;
}

void compare(benchmark::State& state, const problem& p, const std::vector<method>& others) {
    const matrix_view m = view(p);
    std::vector<double> total(4, 0), build(4, 0), peak(4, 0);
    for (auto _ : state) {
        const outcome call = run_apart(method::call, p);
        if (call.labels.empty()) {
            state.SkipWithError("the call failed");
            return;
        }
        for (method how : others) {
            const outcome o = run_apart(how, p);
            if (o.val != call.val ||
                (how == method::procedure && (!sameBits(o.val, call.val) || o.labels != call.labels))) {
                state.SkipWithError("a method disagrees with the call");
                return;
            }
            total[int(how)] += o.solve;
            build[int(how)] += o.build;
            peak[int(how)] = std::max(peak[int(how)], o.peak_mb);
        }
        total[int(method::call)] += call.solve;
        peak[int(method::call)] = std::max(peak[int(method::call)], call.peak_mb);
        state.SetIterationTime(call.solve);
        state.counters["val"] = call.val;
    }
    const double runs = static_cast<double>(state.iterations());
    const double call = total[int(method::call)];
    state.counters["call_ms"] = 1e3 * call / runs;
    const char* names[] = {"call", "boost_bk", "boost_pr", "procedure"};
    for (method how : others) {
        const int i = int(how);
        const std::string name = names[i];
        state.counters[name + "_ms"] = 1e3 * total[i] / runs;
        if (how == method::procedure) {
            state.counters["procedure_over_call"] = total[i] / call;
        } else {
            state.counters[name + "_build_ms"] = 1e3 * build[i] / runs;
            state.counters[name + "_over_call"] = (total[i] + build[i]) / call;
            state.counters[name + "_solve_over_call"] = total[i] / call;
        }
    }
    // The conversion of the matrix into the chosen engine's network, alone.
    {
        const bool trees = flow::search_trees_pay(m.n, m.jc, m.ir, m.s, m.t);
        const auto t0 = Clock::now();
        std::int64_t arcs = -1;
        if (trees) arcs = flow::search_tree_network_arcs(m.n, m.jc, m.ir, m.pr, m.s, m.t);
        if (arcs < 0) {
            flow::network g;
            flow::network_from_sparse(g, m.n, m.jc, m.ir, m.pr);
            benchmark::DoNotOptimize(g.arcs.data());
        }
        const auto t1 = Clock::now();
        state.counters["convert_share"] = seconds(t0, t1) / (call / runs);
        state.counters["search_trees"] = arcs >= 0;
    }
    state.counters["call_peak_mb"] = peak[int(method::call)];
    for (method how : others) state.counters[std::string(names[int(how)]) + "_peak_mb"] = peak[int(how)];
}

const std::vector<method> boost_both = {method::boost_bk, method::boost_pr};
const std::vector<method> everything = {method::boost_bk, method::boost_pr, method::procedure};

void BM_Grid(benchmark::State& state) {
    static const problem p = lattice(1000, 2);
    compare(state, p, boost_both);
}
void BM_GridSmall(benchmark::State& state) {
    static const problem p = lattice(300, 2);
    compare(state, p, everything);
}
void BM_Volume(benchmark::State& state) {
    static const problem p = lattice(100, 3);
    compare(state, p, boost_both);
}
void BM_VolumeSmall(benchmark::State& state) {
    static const problem p = lattice(40, 3);
    compare(state, p, everything);
}
void BM_Random(benchmark::State& state) {
    static const problem p = random(true);
    compare(state, p, everything);
}
void BM_Layered(benchmark::State& state) {
    static const problem p = layered();
    compare(state, p, everything);
}
void BM_Fractional(benchmark::State& state) {
    static const problem p = random(false);
    compare(state, p, {method::procedure});
}

// flow::network_from_sparse alone on the Random matrix (the Dinic path's
// conversion), in this process, a fresh network each run.
void BM_ConvertRandom(benchmark::State& state) {
    static const problem p = random(true);
    const matrix_view m = view(p);
    for (auto _ : state) {
        flow::network g;
        flow::network_from_sparse(g, m.n, m.jc, m.ir, m.pr);
        benchmark::DoNotOptimize(g.arcs.data());
    }
}

BENCHMARK(BM_Grid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GridSmall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Volume)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VolumeSmall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Random)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Layered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fractional)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertRandom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
