// fullSpectrum on one platform's plug-in, for the release's choice of LAPACK
// (bench/release_lapack runs it on the Linux plug-in and, under wine, on the
// Windows plug-in over the stand-in libmwlapack.dll, the reference LAPACK and
// BLAS built here, in one run).
//
//   release_lapack_bench [<n>...] [--reps <r>]      (default: 1000 2000)
//
// For each order n: a random symmetric matrix (the same on every platform:
// a fixed generator, no library distribution), the plug-in called on it r
// times (default 3), the best wall-clock time printed with the residual
// max |A V - V D| / n, so a wrong result is not timed as a fast one:
//   fullSpectrum n=<n> best_s=<s> residual=<r>
// Plain main, no benchmark library: it builds for Windows as well.
#include "arrays.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Values in [-1, 1) from a 64-bit linear congruential generator.
std::vector<double> symmetric(std::size_t n) {
    std::vector<double> a(n * n);
    std::uint64_t s = 12345;
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i <= j; ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            const double v = static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0;
            a[i + j * n] = v;
            a[j + i * n] = v;
        }
    }
    return a;
}

double residual(const std::vector<double>& a, const mxArray* v, const mxArray* d, std::size_t n) {
    const double* pv = mxGetPr(v);
    // D is sparse diagonal: its stored values in column order.
    std::vector<double> w(n, 0.0);
    const double* pd = mxGetPr(d);
    const mwIndex* jc = mxGetJc(d);
    const mwIndex* ir = mxGetIr(d);
    for (std::size_t j = 0; j < n; ++j)
        for (mwIndex k = jc[j]; k < jc[j + 1]; ++k)
            if (ir[k] == j) w[j] = pd[k];
    double worst = 0;
    std::vector<double> av(n);
    for (std::size_t j = 0; j < n; j += std::max<std::size_t>(1, n / 16)) {  // 16 columns suffice
        std::fill(av.begin(), av.end(), 0.0);
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t i = 0; i < n; ++i) av[i] += a[i + k * n] * pv[k + j * n];
        for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(av[i] - w[j] * pv[i + j * n]));
    }
    return worst / static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> orders;
    int reps = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--reps" && i + 1 < argc) {
            reps = std::atoi(argv[++i]);
        } else {
            orders.push_back(std::strtoul(argv[i], nullptr, 10));
        }
    }
    if (reps < 1) {
        std::fprintf(stderr, "usage: release_lapack_bench [<n>...] [--reps <r>]\n");
        return 2;
    }
    if (orders.empty()) orders = {1000, 2000};
    standin::Plugin plugin(testing_arrays::pluginPath("fullSpectrum"));
    for (std::size_t n : orders) {
        const std::vector<double> a = symmetric(n);
        testing_arrays::Array input = testing_arrays::full(n, n, a);
        const std::vector<const mxArray*> args = {input.get()};
        double best = 1e300, res = 0;
        for (int r = 0; r < reps; ++r) {
            const auto t0 = Clock::now();
            standin::CallResult out = plugin.call(2, args);
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            if (!out.ok()) {
                std::fprintf(stderr, "fullSpectrum n=%zu failed: %s\n", n, out.message.c_str());
                return 1;
            }
            best = std::min(best, s);
            if (r == 0) res = residual(a, out.out(0), out.out(1), n);
        }
        std::printf("fullSpectrum n=%zu best_s=%.3f residual=%.2e\n", n, best, res);
        std::fflush(stdout);
    }
    return 0;
}
