// Whole plug-in calls through the stand-in host against the same LAPACK
// driver called directly from C++, timed in the same iterations (in
// alternating order) on the same data:
//   - fullSpectrum at n = 2000 against one copy of the matrix and one direct
//     dsyevd call with workspaces of the same lengths, allocated once;
//   - blockSpectrum on 10^5 blocks of 3x3 and on 10^3 blocks of 30x30
//     against one copy of the packed array and a loop of dsyevd, block by
//     block, with one pair of workspaces allocated once.
// A third timing, fresh, repeats the direct run with every buffer (copy,
// eigenvalues, workspaces) newly taken with calloc and released, as a call
// must: most of what separates the call from the warm direct run at large n
// is first touching fresh memory.
// Counters: ratio = call time / direct time, fresh_ratio = call time / fresh
// time; call_s, direct_s and fresh_s in seconds (wall clock: the library may
// use threads). Run with OPENBLAS_NUM_THREADS set to compare thread counts;
// the label shows it.
#include "arrays.h"
#include "random_blocks.h"
#include "sym_eigen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace spectrum;

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string threadLabel() {
    const char* t = std::getenv("OPENBLAS_NUM_THREADS");
    return std::string("OPENBLAS_NUM_THREADS=") + (t ? t : "default");
}

// The direct reference: copy, then dsyevd block by block (one block for the
// full matrix), workspaces sized for the order b and allocated once.
struct Direct {
    std::size_t b, count;
    std::vector<double> a, w, work;
    std::vector<lapack_int> iwork;
    Direct(std::size_t order, std::size_t blocks)
        : b(order), count(blocks), a(order * order * blocks), w(order * blocks),
          work(dsyevd_work_length(order)), iwork(dsyevd_iwork_length(order)) {}
    void run(const double* input) {
        std::memcpy(a.data(), input, a.size() * sizeof(double));
        const char jobz = 'V', uplo = 'U';
        const lapack_int n = b, lwork = work.size(), liwork = iwork.size();
        for (std::size_t k = 0; k < count; ++k) {
            lapack_int info = 0;
            dsyevd_(&jobz, &uplo, &n, &a[k * b * b], &n, &w[k * b], work.data(), &lwork, iwork.data(),
                    &liwork, &info, 1, 1);
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
};

void directFresh(const double* input, std::size_t b, std::size_t count) {
    const lapack_int n = b, lwork = dsyevd_work_length(n), liwork = dsyevd_iwork_length(n);
    auto* a = static_cast<double*>(std::calloc(b * b * count, sizeof(double)));
    auto* w = static_cast<double*>(std::calloc(b * count, sizeof(double)));
    auto* work = static_cast<double*>(std::calloc(lwork, sizeof(double)));
    auto* iwork = static_cast<lapack_int*>(std::calloc(liwork, sizeof(lapack_int)));
    std::memcpy(a, input, b * b * count * sizeof(double));
    const char jobz = 'V', uplo = 'U';
    for (std::size_t k = 0; k < count; ++k) {
        lapack_int info = 0;
        dsyevd_(&jobz, &uplo, &n, a + k * b * b, &n, w + k * b, work, &lwork, iwork, &liwork, &info, 1, 1);
    }
    benchmark::DoNotOptimize(a);
    benchmark::ClobberMemory();
    std::free(a);
    std::free(w);
    std::free(work);
    std::free(iwork);
}

void compare(benchmark::State& state, const char* plugin, std::size_t b, std::size_t count) {
    standin::Plugin p(pluginPath(plugin));
    Array input = full(b, b * count, randomBlocks(b, count, 1));
    Array sizes = full(1, count, std::vector<double>(count, static_cast<double>(b)));
    std::vector<const mxArray*> args = {input.get()};
    if (std::string(plugin) == "blockSpectrum") args.push_back(sizes.get());
    Direct direct(b, count);
    double callTime = 0, directTime = 0, freshTime = 0;
    bool callFirst = true;
    for (auto _ : state) {
        auto timeCall = [&] {
            const auto t0 = Clock::now();
            standin::CallResult r = p.call(2, args);
            const auto t1 = Clock::now();
            if (!r.ok()) state.SkipWithError(r.message.c_str());
            callTime += seconds(t0, t1);
        };
        auto timeDirect = [&] {
            const auto t0 = Clock::now();
            direct.run(mxGetPr(input.get()));
            directTime += seconds(t0, Clock::now());
        };
        auto timeFresh = [&] {
            const auto t0 = Clock::now();
            directFresh(mxGetPr(input.get()), b, count);
            freshTime += seconds(t0, Clock::now());
        };
        if (callFirst) {
            timeCall();
            timeDirect();
            timeFresh();
        } else {
            timeFresh();
            timeDirect();
            timeCall();
        }
        callFirst = !callFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["call_s"] = callTime / n;
    state.counters["direct_s"] = directTime / n;
    state.counters["fresh_s"] = freshTime / n;
    state.counters["ratio"] = callTime / directTime;
    state.counters["fresh_ratio"] = callTime / freshTime;
    state.SetLabel(threadLabel());
}

void BM_FullSpectrum(benchmark::State& state) { compare(state, "fullSpectrum", 2000, 1); }
void BM_BlockSpectrum3x3(benchmark::State& state) { compare(state, "blockSpectrum", 3, 100000); }
void BM_BlockSpectrum30x30(benchmark::State& state) { compare(state, "blockSpectrum", 30, 1000); }

}  // namespace

BENCHMARK(BM_FullSpectrum)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockSpectrum3x3)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockSpectrum30x30)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
