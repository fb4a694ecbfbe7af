// What the memory guard costs. Each iteration times, 1000 times each:
//   - reading: one fresh reading of the available memory
//     (mexapi::availableMemory: /proc/meminfo and the limits);
//   - cgroups: a look at the limit of every level of the process's memory
//     cgroups, which a reading adds at most once a second so that a limit
//     set on a running session counts (Linux);
//   - check: mexapi::requireMemory for a small need, answered by the
//     reading before (what a small call's guard costs);
//   - guarded call: listSubsets(4, 2), whose guard is answered by the
//     reading of the call before (younger than 10 ms, need far below);
//   - unguarded call: matrixMagnitude(1), a call of the same size without a
//     guard (the reference).
// Counters: reading_ratio = reading / unguarded call, check_ratio = check /
// unguarded call, call_ratio = guarded call / unguarded call, cgroup_share =
// cgroups / reading (what a reading with that look costs more).
#include "arrays.h"
#include "memory_guard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void guard(benchmark::State& state) {
    standin::Plugin subsets(pluginPath("listSubsets")), magnitude(pluginPath("matrixMagnitude"));
    Array n = scalar(4), k = scalar(2), one = scalar(1);
    constexpr int kRepeat = 1000;
    double reading = 0, cgroups = 0, check = 0, guarded = 0, unguarded = 0;
#if defined(__linux__)
    const mexapi::memory_detail::CgroupLevels levels = mexapi::memory_detail::findCgroupLevels();
    state.counters["cgroup_levels"] = levels.count;
#endif
    const mexapi::MemoryNeed small = mexapi::MemoryNeed().output(12, sizeof(double));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kRepeat; ++i) benchmark::DoNotOptimize(mexapi::availableMemory());
        const auto g0 = Clock::now();
#if defined(__linux__)
        for (int i = 0; i < kRepeat; ++i) {
            std::uint64_t available = UINT64_MAX;
            mexapi::memory_detail::cgroupsAvailable(levels, available);
            benchmark::DoNotOptimize(available);
        }
#endif
        const auto c0 = Clock::now();
        for (int i = 0; i < kRepeat; ++i) mexapi::requireMemory(small, "bench:outOfMemory", "bench");
        const auto t1 = Clock::now();
        for (int i = 0; i < kRepeat; ++i) {
            standin::CallResult r = subsets.call(1, args(n, k));
            if (!r.ok()) state.SkipWithError(r.message.c_str());
        }
        const auto t2 = Clock::now();
        for (int i = 0; i < kRepeat; ++i) {
            standin::CallResult r = magnitude.call(1, args(one));
            if (!r.ok()) state.SkipWithError(r.message.c_str());
        }
        const auto t3 = Clock::now();
        reading += seconds(t0, g0);
        cgroups += seconds(g0, c0);
        check += seconds(c0, t1);
        guarded += seconds(t1, t2);
        unguarded += seconds(t2, t3);
    }
    const double calls = static_cast<double>(state.iterations()) * kRepeat;
    state.counters["reading_us"] = reading / calls * 1e6;
    state.counters["cgroups_us"] = cgroups / calls * 1e6;
    state.counters["cgroup_share"] = cgroups / reading;
    state.counters["check_us"] = check / calls * 1e6;
    state.counters["check_ratio"] = check / unguarded;
    state.counters["guarded_call_us"] = guarded / calls * 1e6;
    state.counters["unguarded_call_us"] = unguarded / calls * 1e6;
    state.counters["reading_ratio"] = reading / unguarded;
    state.counters["call_ratio"] = guarded / unguarded;
}
BENCHMARK(guard)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
BENCHMARK_MAIN();
