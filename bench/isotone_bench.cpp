// groupIsoFit on n = 10^7 values, a whole call through the stand-in host with
// both outputs, in one group and in 10^5 groups of 100. The values follow a
// decreasing trend under noise whose scale drifts over several decades, so
// pools of every length from 1 up to several hundred positions occur.
//
// Reference, timed in the same iteration: one pass that creates an n-by-1
// output through the host and copies b into it. ratio = call / reference.
#include "arrays.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

const std::uint64_t n = 10000000;
const std::uint64_t groups = 100000;

const mxArray* values() {
    static Array b = [] {
        Array a(mxCreateDoubleMatrix(n, 1, mxREAL));
        std::mt19937_64 rng(4);
        std::normal_distribution<double> noise(0.0, 1.0);
        double* p = mxGetPr(a.get());
        for (std::uint64_t i = 0; i < n; ++i) {
            const double scale = std::pow(10.0, 3.0 * std::sin(1e-5 * static_cast<double>(i)));
            p[i] = -1e-3 * static_cast<double>(i) + 1e-3 * scale * noise(rng);
        }
        return a;
    }();
    return b.get();
}

const mxArray* weights() {
    static Array w = [] {
        Array a(mxCreateDoubleMatrix(n, 1, mxREAL));
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(0.5, 2.0);
        std::generate(mxGetPr(a.get()), mxGetPr(a.get()) + n, [&] { return u(rng); });
        return a;
    }();
    return w.get();
}

const mxArray* boundaries() {
    static Array I = [] {
        Array a(mxCreateDoubleMatrix(groups + 1, 1, mxREAL));
        const std::uint64_t size = n / groups;
        for (std::uint64_t k = 0; k <= groups; ++k) mxGetPr(a.get())[k] = static_cast<double>(k * size);
        return a;
    }();
    return I.get();
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void compare(benchmark::State& state, const std::vector<const mxArray*>& inputs) {
    static standin::Plugin plugin(pluginPath("groupIsoFit"));
    const mxArray* b = inputs[0];
    double callTime = 0.0, referenceTime = 0.0;
    std::uint64_t blocks = 0, longest = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            Array x(mxCreateDoubleMatrix(n, 1, mxREAL));
            std::copy(mxGetPr(b), mxGetPr(b) + n, mxGetPr(x.get()));
            benchmark::DoNotOptimize(mxGetPr(x.get()));
        }
        auto t1 = Clock::now();
        standin::CallResult r = plugin.call(2, inputs);
        auto t2 = Clock::now();
        if (!r.ok()) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        blocks = mxGetM(r.out(1));
        const double* weight = mxGetPr(r.out(1)) + blocks;
        longest = 0;  // with unit weights a pool's weight is its length
        for (std::uint64_t t = 0; t < blocks; ++t)
            longest = std::max(longest, static_cast<std::uint64_t>(std::llround(weight[t])));
        referenceTime += seconds(t0, t1);
        callTime += seconds(t1, t2);
        state.SetIterationTime(seconds(t1, t2));
    }
    state.counters["ratio"] = callTime / referenceTime;
    state.counters["reference_ms"] = 1e3 * referenceTime / static_cast<double>(state.iterations());
    state.counters["blocks"] = static_cast<double>(blocks);
    if (inputs.size() == 1) state.counters["longest_pool"] = static_cast<double>(longest);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// Default weights: every weight is 1, so a pool's weight is its length.
void BM_OneGroup(benchmark::State& state) { compare(state, {values()}); }

// Given weights (not copied) and 10^5 boundaries; pools restart at each one.
void BM_ManyGroups(benchmark::State& state) { compare(state, {values(), weights(), boundaries()}); }

BENCHMARK(BM_OneGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ManyGroups)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
