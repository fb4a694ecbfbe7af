// listSubsets(28, 8) and listMultisets(21, 8), 3,108,105 columns of 8
// doubles (199 MB) each, as whole calls through the stand-in host. The limit
// is memory bandwidth, so each iteration also times, on the same size:
//   - fill: create the output through the host, std::fill it, destroy it
//     (what any call producing this output costs at least);
//   - warm fill: std::fill of a buffer that is already mapped;
//   - kernel: the enumeration alone (fillSubsets / fillMultisets) into that
//     mapped buffer.
// Counters: ratio = call time / fill time (2 means half the fill's speed),
// warm_ratio = call time / warm fill time, kernel_ratio = kernel time /
// warm fill time. Most of a call is the first touch of the host's new output.
#include "CIdxComb.h"
#include "CombWithRep.h"
#include "arrays.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kRows = 8;
constexpr std::uint64_t kColumns = 3108105;  // binom(28, 8) = binom(21 + 8 - 1, 8)

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void fillOutput() {
    mxArray* a = mxCreateNumericMatrix(kRows, kColumns, mxDOUBLE_CLASS, mxREAL);
    double* p = mxGetPr(a);
    std::fill(p, p + kRows * kColumns, 1.0);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
    mxDestroyArray(a);
}

template <class Kernel>
void compare(benchmark::State& state, const char* name, double n, Kernel kernel) {
    standin::Plugin plugin(pluginPath(name));
    Array nArg = scalar(n), kArg = scalar(static_cast<double>(kRows));
    std::vector<double> warm(kRows * kColumns, 0.0);
    double callTime = 0.0, fillTime = 0.0, warmTime = 0.0, kernelTime = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        fillOutput();
        const auto t1 = Clock::now();
        std::fill(warm.begin(), warm.end(), 2.0);
        benchmark::DoNotOptimize(warm.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        {
            standin::CallResult r = plugin.call(1, args(nArg, kArg));
            if (!r.ok() || mxGetN(r.out(0)) != kColumns) {
                state.SkipWithError("call failed");
                break;
            }
            benchmark::DoNotOptimize(mxGetPr(r.out(0)));
        }
        const auto t3 = Clock::now();
        kernel(warm.data());
        benchmark::DoNotOptimize(warm.data());
        benchmark::ClobberMemory();
        const auto t4 = Clock::now();
        kernelTime += seconds(t3, t4);
        fillTime += seconds(t0, t1);
        warmTime += seconds(t1, t2);
        callTime += seconds(t2, t3);
        state.SetIterationTime(seconds(t2, t3));
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["ratio"] = callTime / fillTime;
    state.counters["warm_ratio"] = callTime / warmTime;
    state.counters["kernel_ratio"] = kernelTime / warmTime;
    state.counters["fill_ms"] = 1e3 * fillTime / it;
    state.counters["warm_fill_ms"] = 1e3 * warmTime / it;
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * kRows * kColumns * sizeof(double)));
}

void ListSubsets_28_8(benchmark::State& state) {
    compare(state, "listSubsets", 28,
            [](double* out) { combinations::fillSubsets(28, kRows, kColumns, out); });
}
void ListMultisets_21_8(benchmark::State& state) {
    compare(state, "listMultisets", 21,
            [](double* out) { combinations::fillMultisets(21, kRows, kColumns, out); });
}

BENCHMARK(ListSubsets_28_8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ListMultisets_21_8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
