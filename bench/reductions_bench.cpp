// matrixMagnitude on 10^8 dense elements and on a sparse matrix with 10^7
// stored entries, and commonFactors on a 10^6-column sparse matrix with 10^7
// stored values, each a whole call through the stand-in host. Every
// benchmark times its reference on the same data within the same iteration
// and reports ratio = plug-in time / reference time:
//   - the norms against a plain scalar `s += a * a` loop (one accumulator,
//     so the add latency is the limit for both);
//   - commonFactors against the same per-column Euclid loop written plainly,
//     with a bare cast to int and a bare remainder: the cost of the
//     saturating conversion and of the guard for -2147483648 % -1 (neither
//     of which this data needs).
#include "arrays.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

const std::uint64_t denseCount = 100000000;  // 10^8 elements
const std::uint64_t sparseCols = 1000000;    // 10^6 columns
const std::uint64_t perColumn = 10;          // 10^7 stored entries

const mxArray* denseMatrix() {
    static Array a = [] {
        Array d(mxCreateDoubleMatrix(10000, denseCount / 10000, mxREAL));
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        double* p = mxGetPr(d.get());
        for (std::uint64_t k = 0; k < denseCount; ++k) p[k] = u(rng);
        return d;
    }();
    return a.get();
}

// 10^6-by-10^6, ten entries per column at ascending rows; the values of a
// column are random multiples of a small column factor, so the divisors are
// not all 1.
const mxArray* sparseMatrix() {
    static Array a = [] {
        const std::uint64_t nnz = sparseCols * perColumn;
        Array s(mxCreateSparse(sparseCols, sparseCols, nnz, mxREAL));
        mwIndex* jc = mxGetJc(s.get());
        mwIndex* ir = mxGetIr(s.get());
        double* pr = mxGetPr(s.get());
        std::mt19937_64 rng(2);
        const std::uint64_t stride = sparseCols / perColumn;
        std::uint64_t k = 0;
        for (std::uint64_t j = 0; j < sparseCols; ++j) {
            jc[j] = k;
            const int factor = 1 + static_cast<int>(rng() % 12);
            for (std::uint64_t e = 0; e < perColumn; ++e, ++k) {
                ir[k] = e * stride + rng() % stride;
                const int multiple = static_cast<int>(rng() % 200001) - 100000;
                pr[k] = static_cast<double>(factor) * multiple + 0.25;
            }
        }
        jc[sparseCols] = k;
        return s;
    }();
    return a.get();
}

double plainSumSquares(const double* v, std::uint64_t count) {
    double s = 0.0;
    for (std::uint64_t k = 0; k < count; ++k) s += v[k] * v[k];
    return s;
}

void plainColumnGcd(std::uint64_t n, const mwIndex* jc, const double* v, double* out) {
    for (std::uint64_t c = 0; c < n; ++c) {
        int g = 0;
        for (mwIndex k = jc[c]; k < jc[c + 1]; ++k) {
            int a = static_cast<int>(v[k]), b = g;
            while (b != 0) {
                int r = a % b;
                a = b;
                b = r;
            }
            g = a;
        }
        out[c] = g != 0 ? g : 1.0;
    }
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Times one plug-in call and one reference run per iteration; the plug-in's
// time is the benchmark's, the ratio a counter.
template <class Reference>
void compare(benchmark::State& state, const char* name, const mxArray* input, Reference reference) {
    standin::Plugin plugin(pluginPath(name));
    double pluginTime = 0.0, referenceTime = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        reference();
        auto t1 = Clock::now();
        standin::CallResult r = plugin.call(1, {input});
        auto t2 = Clock::now();
        if (!r.ok()) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(mxGetPr(r.out(0)));
        referenceTime += seconds(t0, t1);
        pluginTime += seconds(t1, t2);
        state.SetIterationTime(seconds(t1, t2));
    }
    state.counters["ratio"] = pluginTime / referenceTime;
    state.counters["reference_ms"] = 1e3 * referenceTime / static_cast<double>(state.iterations());
}

void BM_MatrixMagnitudeDense(benchmark::State& state) {
    const mxArray* a = denseMatrix();
    compare(state, "matrixMagnitude", a,
            [a] { benchmark::DoNotOptimize(plainSumSquares(mxGetPr(a), mxGetNumberOfElements(a))); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(denseCount));
}

void BM_MatrixMagnitudeSparse(benchmark::State& state) {
    const mxArray* a = sparseMatrix();
    compare(state, "matrixMagnitude", a,
            [a] { benchmark::DoNotOptimize(plainSumSquares(mxGetPr(a), mxGetJc(a)[mxGetN(a)])); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sparseCols * perColumn));
}

void BM_CommonFactors(benchmark::State& state) {
    const mxArray* a = sparseMatrix();
    std::vector<double> out(sparseCols);
    compare(state, "commonFactors", a, [a, &out] {
        plainColumnGcd(mxGetN(a), mxGetJc(a), mxGetPr(a), out.data());
        benchmark::DoNotOptimize(out.data());
    });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sparseCols * perColumn));
}

BENCHMARK(BM_MatrixMagnitudeDense)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MatrixMagnitudeSparse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CommonFactors)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
