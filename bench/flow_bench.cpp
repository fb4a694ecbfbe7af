// flowPartition, whole calls through the stand-in host, against Boost's
// boykov_kolmogorov_max_flow and push_relabel_max_flow, LEMON's Preflow
// (first phase, which gives the value and a minimum cut) and the plain
// procedure (flow/tests/reference_flow.h), and each of flowPartition's
// engines alone (from the matrix to val and labels), on the same matrices in
// the same run. Families (flow/tests/network_families.h; whole-number
// capacities unless said):
//   Genrmf        GENRMF 40x40x40 (frames of 40 x 40, 40 frames);
//   GenrmfLong    GENRMF 16x16x256;
//   AK            the AK family with k = 8192 (32774 nodes);
//   AKPublished*  AK in the published generator's layout, k = 4096, 8192, 16384;
//   GenrmfWide    GENRMF 64x64x16;
//   LevelLong     random level graph, 2048 levels of 64 (131074 nodes);
//   LevelWide     random level graph, 64 levels of 2048;
//   Random        10^5 nodes, 10^6 arcs at random;
//   Grid          segmentation: a 1000-by-1000 4-connected grid, an arc from
//                 s to every pixel and from every pixel to t;
//   Grid8         the same, 700 x 700 and 8-connected;
//   Volume        an 80x80x80 6-connected volume, terminal arcs as in Grid;
//   FractionalGrid  Grid with capacities in (0, 1): Dinic's path;
//   Segmentation  a 1000 x 1000 image's graph as a user builds it (neighbour
//                 weights from intensity differences, terminal weights from
//                 two likelihoods; families::segmentation): fractions,
//                 Dinic's path;
//   SegmentationWhole  the same graph, weights in thousandths rounded to
//                 whole numbers (as a user prepares it for an integer
//                 solver): the search trees;
//   Fractional    Random with capacities in (0, 1);
//   GridSmall, VolumeSmall  300 x 300 and 40^3, with the procedure too;
//   ConvertRandom  flow::network_from_sparse alone on the Random matrix.
//
// Boost gets an adjacency_list (vecS, directedS) and LEMON a SmartDigraph,
// both with double capacities, in which opposite entries (i, j) and (j, i)
// share one arc pair, as the engines' own networks do; their builds from the matrix are timed apart
// (*_build_ms) from the solve (*_ms). Counters, per method: milliseconds per
// run, and the ratio of each peer (build + solve, and solve alone) to the
// call; best_peer_over_call and call_over_best_peer_solve (the call, with
// its conversion, over the fastest peer's solve alone: the figure to keep at
// or below 1). Then the call's kernels once more in this process, traced
// (flow/trace.h): engine = 0 (Dinic), 1 (search trees) or 2 (push-relabel),
// the one the call takes; threads, the rule's count for the conversion;
// convert_share, the first pass and the conversion of the matrix over the
// call; convert_ns_per_entry on those threads and convert_ns_per_entry_1 on
// one; solve_ms and label_ms; for Dinic's method its phases, augmenting
// paths, the time of the phases' labellings (with the gathering of each
// phase's arcs) and searches apart, and the arcs each looked at; for the
// search trees the regions solved side by side, the augmentations within
// them and the time until the last run (region_solve_ms, of solve_ms). The
// engines alone run on one thread.
// Every run is made in a forked child, which also gives its peak resident
// memory above what it held before the run (*_peak_mb; the call's outputs
// count, the input matrix does not). A run that takes more than two minutes
// is stopped and counted as two minutes (*_stopped = 1).
#include "arrays.h"
#include "conversion_threads.h"
#include "engine_choice.h"
#include "network.h"
#include "network_families.h"
#include "platform.h"
#include "push_relabel.h"
#include "reference_flow.h"
#include "search_trees.h"
#include "trace.h"

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/boykov_kolmogorov_max_flow.hpp>
#include <boost/graph/push_relabel_max_flow.hpp>

#include <lemon/preflow.h>
#include <lemon/smart_graph.h>

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

problem from_family(const families::network& f) {
    std::vector<arc> arcs;
    arcs.reserve(f.arcs.size());
    for (const families::arc& a : f.arcs) arcs.push_back({a.from, a.to, a.cap});
    return {toSparse(f.n, std::move(arcs)), scalar(double(f.s + 1)), scalar(double(f.t + 1))};
}

// Random with capacities in (0, 1).
problem fractional_random() {
    families::network f = families::random_sparse(100000, 1000000, 2);
    std::mt19937_64 rng(7);
    for (families::arc& a : f.arcs) a.cap = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    return from_family(f);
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
    boost::property<boost::edge_capacity_t, double,
                    boost::property<boost::edge_residual_capacity_t, double,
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

// Each pair of neighbours once, as the peers' graphs take it: pair(i, j,
// capacity of i -> j, capacity of j -> i or 0) for every stored positive
// entry off the diagonal, the pair of (i, j) and (j, i) given with (j, i).
template <class Pair>
void for_each_arc_pair(const matrix_view& m, Pair pair) {
    for (std::uint64_t j = 0; j < m.n; ++j)
        for (std::uint64_t k = m.jc[j]; k < m.jc[j + 1]; ++k) {
            const std::uint64_t i = m.ir[k];
            if (!(m.pr[k] > 0) || i == j) continue;
            const double back = entry(m, j, i);
            if (i > j && back > 0) continue;  // the pair comes with (j, i)
            pair(i, j, m.pr[k], back > 0 ? back : 0.0);
        }
}

void build_boost(Graph& g, const matrix_view& m) {
    g = Graph(m.n);
    auto cap = boost::get(boost::edge_capacity, g);
    auto rev = boost::get(boost::edge_reverse, g);
    for_each_arc_pair(m, [&](std::uint64_t i, std::uint64_t j, double forward, double back) {
        const auto e = boost::add_edge(i, j, g).first;
        const auto r = boost::add_edge(j, i, g).first;
        cap[e] = forward;
        cap[r] = back;
        rev[e] = r;
        rev[r] = e;
    });
}

// LEMON's graph: one arc pair per pair of neighbours, as for Boost.
using Lemon = lemon::SmartDigraph;

void build_lemon(Lemon& g, Lemon::ArcMap<double>& cap, const matrix_view& m) {
    g.reserveNode(static_cast<int>(m.n));
    for (std::uint64_t v = 0; v < m.n; ++v) g.addNode();
    for_each_arc_pair(m, [&](std::uint64_t i, std::uint64_t j, double forward, double back) {
        const auto from = g.nodeFromId(static_cast<int>(i)), to = g.nodeFromId(static_cast<int>(j));
        cap.set(g.addArc(from, to), forward);
        if (back > 0) cap.set(g.addArc(to, from), back);
    });
}

enum class method {
    call,
    boost_bk,
    boost_pr,
    lemon_preflow,
    procedure,
    dinic,
    search_trees,
    push_relabel,
    count
};
const char* const method_names[] = {"call",      "boost_bk", "boost_pr",     "lemon_preflow",
                                    "procedure", "dinic",    "search_trees", "push_relabel"};

bool is_peer(method how) {
    return how == method::boost_bk || how == method::boost_pr || how == method::lemon_preflow;
}

struct outcome {
    double val = 0;
    double build = 0, solve = 0;  // seconds; the call and the engines are all `solve`
    double peak_mb = 0;
    bool stopped = false;  // ran past the limit
    std::vector<unsigned char> labels;
};

outcome run(method how, const problem& p) {
    static standin::Plugin plugin(pluginPath("flowPartition"));
    const matrix_view m = view(p);
    const flow::cut_side side = mexapi::labelsSinkSide ? flow::cut_side::sink : flow::cut_side::source;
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
    } else if (how == method::dinic) {
        flow::network g;
        flow::network_from_sparse(g, m.n, m.jc, m.ir, m.pr);
        o.labels.resize(m.n);
        o.val = flow::min_cut(g, o.labels.data(), m.s, m.t, side);
        o.solve = seconds(t0, Clock::now());
    } else if (how == method::search_trees || how == method::push_relabel) {
        const flow::search_tree_result r = how == method::search_trees
                                               ? flow::search_tree_min_cut(m.n, m.jc, m.ir, m.pr, m.s, m.t,
                                                                           side, o.labels)
                                               : flow::push_relabel_min_cut(m.n, m.jc, m.ir, m.pr, m.s, m.t,
                                                                            side, o.labels);
        o.solve = seconds(t0, Clock::now());
        o.val = r.value;
    } else if (how == method::lemon_preflow) {
        Lemon g;
        Lemon::ArcMap<double> cap(g);
        build_lemon(g, cap, m);
        const auto t1 = Clock::now();
        o.build = seconds(t0, t1);
        lemon::Preflow<Lemon, Lemon::ArcMap<double>> preflow(g, cap, g.nodeFromId(m.s), g.nodeFromId(m.t));
        preflow.runMinCut();
        o.val = preflow.flowValue();
        o.solve = seconds(t1, Clock::now());
    } else {
        Graph g;
        build_boost(g, m);
        const auto t1 = Clock::now();
        o.build = seconds(t0, t1);
        o.val = how == method::boost_bk ? boost::boykov_kolmogorov_max_flow(g, m.s, m.t)
                                        : boost::push_relabel_max_flow(g, m.s, m.t);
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

constexpr unsigned limit_seconds = 120;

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
        alarm(limit_seconds);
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
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        o.stopped = true;
        o.solve = limit_seconds;
    }
    return o;
}

// The call's kernels in this process, as the gateway runs them, with the
// conversion (and Dinic's labellings) on `threads` threads, traced.
flow::trace traced(const matrix_view& m, int threads) {
    const flow::cut_side side = mexapi::labelsSinkSide ? flow::cut_side::sink : flow::cut_side::source;
    const flow::engine e = flow::choose_engine(m.n, m.jc, m.ir, m.s, m.t);
    std::vector<unsigned char> labels;
    flow::trace tr;
    if (e != flow::engine::dinic) {
        const flow::search_tree_result r = e == flow::engine::search_trees
                                               ? flow::search_tree_min_cut(m.n, m.jc, m.ir, m.pr, m.s, m.t,
                                                                           side, labels, threads, &tr)
                                               : flow::push_relabel_min_cut(m.n, m.jc, m.ir, m.pr, m.s, m.t,
                                                                            side, labels, threads, &tr);
        if (r.outcome != flow::search_tree_outcome::declined) return tr;
        tr = flow::trace{};
    }
    auto t0 = Clock::now();
    flow::network g;
    flow::network_from_sparse(g, m.n, m.jc, m.ir, m.pr, threads);
    tr.convert = seconds(t0, Clock::now());
    tr.engine = "Dinic";
    tr.threads = threads;
    labels.resize(m.n);
    flow::min_cut(g, labels.data(), m.s, m.t, side, &tr, threads);
    return tr;
}

// The conversion of the matrix alone into the network of the engine `tr`
// names, on `threads` threads: seconds.
double conversion_seconds(const matrix_view& m, const flow::trace& tr, int threads) {
    const auto t0 = Clock::now();
    if (std::string(tr.engine) == "Dinic") {
        flow::network g;
        flow::network_from_sparse(g, m.n, m.jc, m.ir, m.pr, threads);
        benchmark::DoNotOptimize(g.arcs.data());
    } else {
        benchmark::DoNotOptimize(flow::search_tree_network_arcs(m.n, m.jc, m.ir, m.pr, m.s, m.t, threads));
    }
    return seconds(t0, Clock::now());
}

int engine_code(const flow::trace& tr) {
    const std::string e = tr.engine;
    return e == "Dinic" ? 0 : e == "search trees" ? 1 : 2;
}

// A peer's value: exactly the call's, or with fractional capacities (which
// the peers add in their own order) within a relative 1e-9 of it.
bool peer_agrees(double peer, double call, bool whole) {
    return whole ? peer == call : std::abs(peer - call) <= 1e-9 * std::abs(call);
}

void compare(benchmark::State& state, const problem& p, const std::vector<method>& others,
             bool whole = true) {
    const matrix_view m = view(p);
    const int methods = int(method::count);
    std::vector<double> total(methods, 0), build(methods, 0), peak(methods, 0);
    std::vector<bool> stopped(methods, false);
    for (auto _ : state) {
        const outcome call = run_apart(method::call, p);
        if (call.labels.empty()) {
            state.SkipWithError("the call failed");
            return;
        }
        for (method how : others) {
            const outcome o = run_apart(how, p);
            const int i = int(how);
            if (o.stopped) {
                stopped[i] = true;
            } else if (is_peer(how) ? !peer_agrees(o.val, call.val, whole)
                                    : !sameBits(o.val, call.val) || o.labels != call.labels) {
                state.SkipWithError((std::string(method_names[i]) + " disagrees with the call").c_str());
                return;
            }
            total[i] += o.solve;
            build[i] += o.build;
            peak[i] = std::max(peak[i], o.peak_mb);
        }
        total[int(method::call)] += call.solve;
        peak[int(method::call)] = std::max(peak[int(method::call)], call.peak_mb);
        state.SetIterationTime(call.solve);
        state.counters["val"] = call.val;
    }
    const double runs = static_cast<double>(state.iterations());
    const double call = total[int(method::call)];
    state.counters["call_ms"] = 1e3 * call / runs;
    double best_peer = 0, best_peer_solve = 0;
    for (method how : others) {
        const int i = int(how);
        const std::string name = method_names[i];
        state.counters[name + "_ms"] = 1e3 * total[i] / runs;
        if (stopped[i]) state.counters[name + "_stopped"] = 1;
        if (is_peer(how)) {
            state.counters[name + "_build_ms"] = 1e3 * build[i] / runs;
            state.counters[name + "_over_call"] = (total[i] + build[i]) / call;
            state.counters[name + "_solve_over_call"] = total[i] / call;
            if (best_peer == 0 || total[i] + build[i] < best_peer) best_peer = total[i] + build[i];
            if (best_peer_solve == 0 || total[i] < best_peer_solve) best_peer_solve = total[i];
        } else {
            state.counters[name + "_over_call"] = total[i] / call;
        }
    }
    if (best_peer > 0) {
        state.counters["best_peer_over_call"] = best_peer / call;
        state.counters["call_over_best_peer_solve"] = call / best_peer_solve;
    }
    // Where the call's time goes: the chosen engine alone in this process,
    // traced, with the conversion on the rule's threads; then the conversion
    // alone, on those threads and on one, taking turns, the least of three.
    {
        const int rule = flow::conversion_threads(m.jc[m.n]);
        const flow::trace many = traced(m, rule);
        const double entries = static_cast<double>(m.jc[m.n]);
        const double call_s = call / runs;
        double on_rule = 1e300, on_one = 1e300;
        for (int round = 0; round < 3; ++round) {
            on_rule = std::min(on_rule, conversion_seconds(m, many, rule));
            on_one = std::min(on_one, conversion_seconds(m, many, 1));
        }
        state.counters["engine"] = engine_code(many);
        state.counters["threads"] = rule;
        state.counters["convert_share"] = (many.census + many.convert) / call_s;
        state.counters["convert_ns_per_entry"] = 1e9 * on_rule / entries;
        state.counters["convert_ns_per_entry_1"] = 1e9 * on_one / entries;
        state.counters["solve_ms"] = 1e3 * many.solve;
        state.counters["label_ms"] = 1e3 * many.label;
        if (many.phases > 0) {
            state.counters["phases"] = static_cast<double>(many.phases);
            state.counters["paths"] = static_cast<double>(many.paths);
            state.counters["label_arcs"] = static_cast<double>(many.label_arcs);
            state.counters["gather_arcs"] = static_cast<double>(many.gather_arcs);
            state.counters["search_arcs"] = static_cast<double>(many.search_arcs);
            state.counters["phase_labels_ms"] = 1e3 * many.phase_labels;
            state.counters["phase_searches_ms"] = 1e3 * many.phase_searches;
        }
        if (many.growths > 0) {
            state.counters["regions"] = many.regions;
            state.counters["region_paths"] = static_cast<double>(many.region_paths);
            state.counters["region_solve_ms"] = 1e3 * many.region_solve;
        }
    }
    state.counters["call_peak_mb"] = peak[int(method::call)];
    for (method how : others)
        state.counters[std::string(method_names[int(how)]) + "_peak_mb"] = peak[int(how)];
}

const std::vector<method> peers_and_engines = {method::boost_bk, method::boost_pr,     method::lemon_preflow,
                                               method::dinic,    method::search_trees, method::push_relabel};

#define FAMILY(name, make, iterations, ...) \
  void BM_##name(benchmark::State& state) { \
    static const problem p = make;          \
    compare(state, p, __VA_ARGS__);         \
  }                                         \
  BENCHMARK(BM_##name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations)

FAMILY(Genrmf, from_family(families::genrmf(40, 40, 1)), 1, peers_and_engines);
FAMILY(GenrmfLong, from_family(families::genrmf(16, 256, 1)), 1, peers_and_engines);
FAMILY(AK, from_family(families::ak(8192)), 5, peers_and_engines);
// AK in the published generator's layout at three sizes; Boost's search
// trees and the engines other than push-relabel grow with k^2 here (about
// 1 s each at k = 8192) and run at the smallest size only.
const std::vector<method> ak_methods = {method::boost_pr, method::lemon_preflow, method::push_relabel};
FAMILY(AKPublished4096, from_family(families::ak_published(4096)), 5, peers_and_engines);
FAMILY(AKPublished8192, from_family(families::ak_published(8192)), 5, ak_methods);
FAMILY(AKPublished16384, from_family(families::ak_published(16384)), 5, ak_methods);
// GENRMF with wide frames: 64 x 64, 16 frames (65 536 nodes).
FAMILY(GenrmfWide, from_family(families::genrmf(64, 16, 1)), 1, peers_and_engines);
FAMILY(LevelLong, from_family(families::level_graph(2048, 64, 1)), 1, peers_and_engines);
FAMILY(LevelWide, from_family(families::level_graph(64, 2048, 1)), 1, peers_and_engines);
FAMILY(Random, from_family(families::random_sparse(100000, 1000000, 2)), 3, peers_and_engines);
FAMILY(Grid, from_family(families::lattice(1000, 2, 4, 2)), 1, peers_and_engines);
FAMILY(Grid8, from_family(families::lattice(700, 2, 8, 2)), 1, peers_and_engines);
FAMILY(Volume, from_family(families::lattice(80, 3, 6, 3)), 1, peers_and_engines);
FAMILY(FractionalGrid, from_family(families::lattice(1000, 2, 4, 2, false)), 3,
       {method::boost_bk, method::dinic}, false);
FAMILY(Segmentation, from_family(families::segmentation(1000, 1)), 3, {method::boost_bk, method::dinic},
       false);
// The same image's graph with its weights in thousandths, rounded: what a
// user passes to run a whole-number solver.
problem whole_segmentation() {
    families::network f = families::segmentation(1000, 1);
    for (families::arc& a : f.arcs) a.cap = std::round(a.cap * 1000);
    return from_family(f);
}
FAMILY(SegmentationWhole, whole_segmentation(), 3, {method::boost_bk, method::search_trees, method::push_relabel});
FAMILY(Fractional, fractional_random(), 3, {method::boost_bk, method::lemon_preflow, method::dinic, method::procedure},
       false);
FAMILY(GridSmall, from_family(families::lattice(300, 2, 4, 2)), 1,
       {method::boost_bk, method::boost_pr, method::lemon_preflow, method::procedure, method::search_trees});
FAMILY(VolumeSmall, from_family(families::lattice(40, 3, 6, 3)), 1,
       {method::boost_bk, method::boost_pr, method::lemon_preflow, method::procedure, method::search_trees});

// flow::network_from_sparse alone on the Random matrix (the Dinic path's
// conversion), in this process, a fresh network each run.
void BM_ConvertRandom(benchmark::State& state) {
    static const problem p = from_family(families::random_sparse(100000, 1000000, 2));
    const matrix_view m = view(p);
    for (auto _ : state) {
        flow::network g;
        flow::network_from_sparse(g, m.n, m.jc, m.ir, m.pr);
        benchmark::DoNotOptimize(g.arcs.data());
    }
}
BENCHMARK(BM_ConvertRandom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
