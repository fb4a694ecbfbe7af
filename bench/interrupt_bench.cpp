// What the interrupt checks cost: whole calls of each plug-in with long
// loops, as built (checks every few ms of work, each asking the stand-in
// host's utIsInterruptPending), against the same plug-in built with the
// checks compiled out (build/mex-nopoll), on the same input, the two calls
// alternating in every iteration. Times are the thread's processor time.
// Counters: ratio = median over the iterations of (time with checks / time
// without) in that iteration (1.01 is 1% slower; the pairs cancel the drift
// of a shared machine), best_ratio = best time with / best time without,
// instructions_ratio = the user-space instructions of a call with checks /
// without (perf_event_open; the same on a busy machine as on a quiet one,
// 0 where the counter cannot be opened), looks = checks per call,
// ms_per_look = the call's time between two checks.
//
// Flow_PushRelabel_3e6_Stretch is of another kind: how long a Ctrl-C waits.
// It runs the flow kernels of a push-relabel call (the engine rule, then the
// engine from the matrix to val and labels) on a network of 3·10^6 nodes in
// this process, with the interrupt hook recording the moment of each look
// and answering no; counters: longest_ms = the longest stretch of the call
// without a look (from its start, between two looks, or to its end), over
// all runs; delay_median_ms and delay_max_ms = the wait, until the next look,
// of a Ctrl-C at a random moment of each run (one moment per run);
// looks = looks per call. Wall-clock times.
#include "arrays.h"
#include "engine_choice.h"
#include "interrupt.h"
#include "network_families.h"
#include "push_relabel.h"
#include "sparse_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#ifndef NOPOLL_PLUGIN_DIR
#  define NOPOLL_PLUGIN_DIR "."
#endif

namespace {

using namespace testing_arrays;

// The calling thread's processor time: what the checks cost, without the
// other work of a shared machine (the calls run on this thread alone).
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A w-by-w 4-connected grid, arcs both ways; s = node 1 has an arc to and t
// = node w*w one from every other node.
Array grid(std::uint64_t w, bool whole) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> cap(1, 100);
    const std::uint64_t n = w * w;
    auto value = [&] { return whole ? double(cap(rng)) : cap(rng) / 7.0; };
    std::vector<Entry> e;
    for (std::uint64_t y = 0; y < w; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::uint64_t v = y * w + x;
            if (x + 1 < w) {
                e.push_back({v, v + 1, value()});
                e.push_back({v + 1, v, value()});
            }
            if (y + 1 < w) {
                e.push_back({v, v + w, value()});
                e.push_back({v + w, v, value()});
            }
            if (v != 0 && v != n - 1) {
                e.push_back({0, v, value()});
                e.push_back({v, n - 1, value()});
            }
        }
    return sparse(n, n, e);
}

// A random graph of n nodes with about `arcs` fractional arcs.
Array randomGraph(std::uint64_t n, std::uint64_t arcs) {
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<std::uint64_t> node(0, n - 1);
    std::uniform_real_distribution<double> cap(0.5, 100.0);
    std::vector<Entry> e;
    for (std::uint64_t i = 0; i < arcs; ++i) {
        const std::uint64_t a = node(rng), b = node(rng);
        if (a != b) e.push_back({a, b, cap(rng)});
    }
    std::sort(e.begin(), e.end(),
              [](const Entry& x, const Entry& y) { return x.col != y.col ? x.col < y.col : x.row < y.row; });
    e.erase(std::unique(e.begin(), e.end(),
                        [](const Entry& x, const Entry& y) { return x.col == y.col && x.row == y.row; }),
            e.end());
    return sparse(n, n, e);
}

Array column(std::uint64_t n, std::uint64_t period) {
    Array a(mxCreateDoubleMatrix(n, 1, mxREAL));
    double* p = mxGetPr(a.get());
    for (std::uint64_t i = 0; i < n; ++i) p[i] = double(i % period);
    return a;
}

// Instructions retired in user space by this thread, or -1 if unavailable.
class InstructionCounter {
public:
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;
    InstructionCounter() {
        perf_event_attr a{};
        a.type = PERF_TYPE_HARDWARE;
        a.size = sizeof(a);
        a.config = PERF_COUNT_HW_INSTRUCTIONS;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    double read() const {
        long long v = 0;
        if (fd_ < 0 || ::read(fd_, &v, sizeof(v)) != sizeof(v)) return -1;
        return static_cast<double>(v);
    }

private:
    int fd_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void compare(benchmark::State& state, const char* name, int nlhs, const std::vector<Array>& in) {
    const standin::Plugin checked(pluginPath(name));
    const standin::Plugin unchecked(std::string(NOPOLL_PLUGIN_DIR) + "/" + name + ".mexa64");
    std::vector<const mxArray*> inputs;
    inputs.reserve(in.size());
    for (const Array& a : in) inputs.push_back(a.get());
    std::vector<double> with, without, instructionsWith, instructionsWithout;
    std::size_t looks = 0;
    const InstructionCounter instructions;
    for (auto _ : state) {
        // Alternate which build goes first, so that neither always runs on
        // the memory the other has just freed.
        const bool checkedFirst = with.size() % 2 == 0;
        double t[2], n[2];
        for (int k = 0; k < 2; ++k) {
            const standin::Plugin& p = (k == 0) == checkedFirst ? checked : unchecked;
            const double i0 = instructions.read();
            const double t0 = threadSeconds();
            const standin::CallResult r = p.call(nlhs, inputs);
            const double t1 = threadSeconds();
            const double i1 = instructions.read();
            if (!r.ok()) {
                state.SkipWithError(r.message.c_str());
                return;
            }
            if (&p == &checked) looks = r.polls;
            t[&p == &checked ? 0 : 1] = t1 - t0;
            n[&p == &checked ? 0 : 1] = i1 - i0;
        }
        with.push_back(t[0]);
        without.push_back(t[1]);
        instructionsWith.push_back(n[0]);
        instructionsWithout.push_back(n[1]);
        state.SetIterationTime(t[0]);
    }
    std::vector<double> pairs;
    pairs.reserve(with.size());
    for (std::size_t i = 0; i < with.size(); ++i) pairs.push_back(with[i] / without[i]);
    const double best = *std::min_element(without.begin(), without.end());
    state.counters["ratio"] = median(pairs);
    state.counters["best_ratio"] = *std::min_element(with.begin(), with.end()) / best;
    state.counters["ms_without"] = 1e3 * best;
    state.counters["instructions_ratio"] = instructions.read() < 0
                                               ? 0.0
                                               : median(instructionsWith) / median(instructionsWithout);
    state.counters["looks"] = static_cast<double>(looks);
    state.counters["ms_per_look"] = looks ? 1e3 * best / static_cast<double>(looks) : 0.0;
}

void Flow_FractionalGrid_Dinic(benchmark::State& state) {
    static const Array c = grid(100, false);
    std::vector<Array> in;
    in.push_back(Array(mxDuplicateArray(c.get())));
    in.push_back(scalar(1));
    in.push_back(scalar(100 * 100));
    compare(state, "flowPartition", 2, in);
}

void Flow_Random_Dinic(benchmark::State& state) {
    static const Array c = randomGraph(100000, 1000000);
    std::vector<Array> in;
    in.push_back(Array(mxDuplicateArray(c.get())));
    in.push_back(scalar(1));
    in.push_back(scalar(2));
    compare(state, "flowPartition", 2, in);
}

void Flow_SegmentationGrid_SearchTrees(benchmark::State& state) {
    static const Array c = grid(500, true);
    std::vector<Array> in;
    in.push_back(Array(mxDuplicateArray(c.get())));
    in.push_back(scalar(1));
    in.push_back(scalar(500 * 500));
    compare(state, "flowPartition", 2, in);
}

void ListSubsets_28_8(benchmark::State& state) {
    std::vector<Array> in;
    in.push_back(scalar(28));
    in.push_back(scalar(8));
    compare(state, "listSubsets", 1, in);
}

void GroupIsoFit_1e7_OneGroup(benchmark::State& state) {
    std::vector<Array> in;
    in.push_back(column(10000000, 1000));
    compare(state, "groupIsoFit", 2, in);
}

void GroupIsoFit_1e7_1e5Groups(benchmark::State& state) {
    std::vector<Array> in;
    in.push_back(column(10000000, 1000));
    in.push_back(column(10000000, 7));
    in.push_back(groupBoundaries(10000000, 100000));
    compare(state, "groupIsoFit", 2, in);
}

void MatrixMagnitude_Dense_5e7(benchmark::State& state) {
    std::vector<Array> in;
    in.push_back(column(50000000, 1000));
    compare(state, "matrixMagnitude", 1, in);
}

void CommonFactors_1e6Columns_1e7Stored(benchmark::State& state) {
    std::vector<Array> in;
    in.push_back(sparseMultiples(1000000, 10, 7919));
    compare(state, "commonFactors", 1, in);
}

// The moments of the looks at the interrupt in the current run.
std::vector<double>* looks_seen = nullptr;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool recordLook() {
    looks_seen->push_back(wallSeconds());
    return false;
}

void Flow_PushRelabel_3e6_Stretch(benchmark::State& state) {
    // A random level graph of 46875 levels of 64 nodes (3·10^6 nodes, 9·10^6
    // arcs), which the rule gives to push-relabel.
    static const families::network f = families::level_graph(46875, 64, 1);
    static const flow_test::sparse_matrix m = flow_test::to_sparse(f.n, f.arcs);
    const auto s = static_cast<std::int32_t>(f.s), t = static_cast<std::int32_t>(f.t);
    if (flow::choose_engine(m.n, m.jc.data(), m.ir.data(), s, t) != flow::engine::push_relabel) {
        state.SkipWithError("the rule no longer gives this network to push-relabel");
        return;
    }
    std::mt19937_64 rng(5);
    std::vector<double> moments, delays;
    double longest = 0;
    std::size_t looks = 0;
    for (auto _ : state) {
        moments.clear();
        moments.reserve(std::size_t(1) << 16);
        looks_seen = &moments;
        interrupt::host_check = recordLook;
        const double start = wallSeconds();
        moments.push_back(start);
        std::vector<unsigned char> labels;
        benchmark::DoNotOptimize(flow::choose_engine(m.n, m.jc.data(), m.ir.data(), s, t));
        const flow::search_tree_result r = flow::push_relabel_min_cut(
            m.n, m.jc.data(), m.ir.data(), m.pr.data(), s, t, flow::cut_side::source, labels);
        const double end = wallSeconds();
        interrupt::host_check = nullptr;
        looks_seen = nullptr;
        if (r.outcome != flow::search_tree_outcome::finished) {
            state.SkipWithError("push-relabel did not finish");
            return;
        }
        looks = moments.size() - 1;
        moments.push_back(end);
        for (std::size_t k = 1; k < moments.size(); ++k)
            longest = std::max(longest, moments[k] - moments[k - 1]);
        const double at = std::uniform_real_distribution<double>(start, end)(rng);
        delays.push_back(*std::upper_bound(moments.begin(), moments.end(), at) - at);
        state.SetIterationTime(end - start);
    }
    state.counters["longest_ms"] = 1e3 * longest;
    state.counters["delay_median_ms"] = 1e3 * median(delays);
    state.counters["delay_max_ms"] = 1e3 * *std::max_element(delays.begin(), delays.end());
    state.counters["looks"] = static_cast<double>(looks);
}

#define CASE(f) BENCHMARK(f)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0)
CASE(Flow_FractionalGrid_Dinic);
CASE(Flow_Random_Dinic);
CASE(Flow_SegmentationGrid_SearchTrees);
CASE(ListSubsets_28_8);
CASE(GroupIsoFit_1e7_OneGroup);
CASE(GroupIsoFit_1e7_1e5Groups);
CASE(MatrixMagnitude_Dense_5e7);
CASE(CommonFactors_1e6Columns_1e7Stored);
BENCHMARK(Flow_PushRelabel_3e6_Stretch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
