// Where selectSpectrum's time goes: dsyevx of the plug-ins' library (the
// static OpenBLAS linked here as into the plug-ins, one thread) on a random
// symmetric matrix, whole and phase by phase as the driver runs them:
// reduction to tridiagonal form (dsytrd), bisection (dstebz), inverse
// iteration (dstein) and back-transformation of the selected vectors
// (dormtr), with the driver's split of the workspace. Each with the
// workspace the plug-in used to take (the documented minimum 8n: dsytrd and
// dormtr then get 5n and run with 5-column blocks) and the one it takes now
// (the driver's optimum), and the matrix on 4 KB pages and on huge pages.
// bench/spectrum_phases.py times the same phases of numpy's library. Times
// are CPU seconds of the calling thread.
//   spectrum_phases [n] [top|low|value]     (default 2000 top: the top tenth by index)
#include "huge_pages.h"
#include "random_blocks.h"
#include "sym_eigen.h"
#include "threads/lapack_threads.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
void dsytrd_(const char*, const lapack_int*, double*, const lapack_int*, double*, double*, double*, double*,
             const lapack_int*, lapack_int*, std::size_t);
void dstebz_(const char*, const char*, const lapack_int*, const double*, const double*, const lapack_int*,
             const lapack_int*, const double*, const double*, const double*, lapack_int*, lapack_int*,
             double*, lapack_int*, lapack_int*, double*, lapack_int*, lapack_int*, std::size_t, std::size_t);
void dstein_(const lapack_int*, const double*, const double*, const lapack_int*, const double*,
             const lapack_int*, const lapack_int*, double*, const lapack_int*, double*, lapack_int*,
             lapack_int*, lapack_int*);
void dormtr_(const char*, const char*, const char*, const lapack_int*, const lapack_int*, const double*,
             const lapack_int*, const double*, double*, const lapack_int*, double*, const lapack_int*,
             lapack_int*, std::size_t, std::size_t, std::size_t);
char* openblas_get_corename(void);
}

namespace {

// CPU seconds of the calling thread (every call here runs on it alone): on a
// shared machine, wall-clock time would count the waits for a core as well.
double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double since(double t) { return cpu_now() - t; }

// dsyevx's optimum real workspace for order n (a workspace query), beside
// the documented minimum selectSpectrum uses.
lapack_int dsyevx_optimum(lapack_int n) {
    const lapack_int lda = n, query = -1, none = 0;
    const double bound = 0, abstol = 0;
    double a = 0, w = 0, z = 0, work = 0;
    lapack_int m = 0, iwork = 0, ifail = 0, info = 0;
    dsyevx_("V", "A", "U", &n, &a, &lda, &bound, &bound, &none, &none, &abstol, &m, &w, &z, &lda, &work, &query,
            &iwork, &ifail, &info, 1, 1, 1);
    return info == 0 && work > 8.0 * n ? static_cast<lapack_int>(work) : 8 * n;
}

// The matrix the solver destroys, on 4 KB pages or on huge pages.
struct Copy {
    double* a;
    Copy(const std::vector<double>& from, bool huge) {
        const std::size_t bytes = from.size() * sizeof(double);
        a = static_cast<double*>(std::calloc(from.size(), sizeof(double)));
        if (huge) spectrum::prefer_huge_pages(a, bytes);
        std::memcpy(a, from.data(), bytes);
    }
    ~Copy() { std::free(a); }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    const lapack_int n = argc > 1 ? std::atol(argv[1]) : 2000;
    const std::string what = argc > 2 ? argv[2] : "top";
    const std::vector<double> input = randomBlocks(static_cast<std::size_t>(n), 1, 8);
    // One thread for every call below: outside a Scope the thread runtime
    // hands the library the most members a team can have (what it reads at
    // load), and the phases' BLAS calls would each start that many.
    lapack_threads::Scope one(1, n);
    char range = 'I';
    lapack_int il = n - n / 10 + 1, iu = n;
    double vl = 0, vu = 0;
    if (what == "low") il = 1, iu = 10;
    if (what == "value") {  // about 5% of the semicircle of radius 2 sqrt(n / 3)
        range = 'V';
        vu = 0.05 * 3.14159265358979 / 4 * 2 * std::sqrt(n / 3.0);
        vl = -vu;
    }
    std::printf("n = %lld, %s, one thread, OpenBLAS core type %s (OPENBLAS_CORETYPE %s)\n",
                static_cast<long long>(n), what.c_str(), openblas_get_corename(),
                std::getenv("OPENBLAS_CORETYPE") ? std::getenv("OPENBLAS_CORETYPE") : "unset");
    std::printf(
        "| workspace | pages | dsyevx s | dsytrd | dstebz | dstein | dormtr "
        "|\n|---|---|---|---|---|---|---|\n");
    const lapack_int minimum = spectrum::dsyevx_work_length(n), optimum = dsyevx_optimum(n);
    for (lapack_int lwork : {minimum, optimum}) {
        for (bool huge : {false, true}) {
            std::vector<double> w(n), z(static_cast<std::size_t>(n) * n), work(lwork);
            std::vector<lapack_int> iwork(5 * n), ifail(n);
            lapack_int m = 0, info = 0;
            const double abstol = 0;
            double whole;
            {
                Copy c(input, huge);
                const double t = cpu_now();
                dsyevx_("V", &range, "U", &n, c.a, &n, &vl, &vu, &il, &iu, &abstol, &m, w.data(), z.data(),
                        &n, work.data(), &lwork, iwork.data(), ifail.data(), &info, 1, 1, 1);
                whole = since(t);
            }
            // The phases with the driver's split: tau, e, d, then the rest.
            Copy c(input, huge);
            std::vector<double> d(n), e(n), tau(n);
            const lapack_int rest = lwork - 3 * n;
            double t = cpu_now();
            dsytrd_("U", &n, c.a, &n, d.data(), e.data(), tau.data(), work.data(), &rest, &info, 1);
            const double reduce = since(t);
            lapack_int nsplit = 0;
            std::vector<lapack_int> iblock(n), isplit(n), iw(3 * n);
            std::vector<double> wb(n), wk(5 * n);
            t = cpu_now();
            dstebz_(&range, "B", &n, &vl, &vu, &il, &iu, &abstol, d.data(), e.data(), &m, &nsplit, wb.data(),
                    iblock.data(), isplit.data(), wk.data(), iw.data(), &info, 1, 1);
            const double bisect = since(t);
            t = cpu_now();
            dstein_(&n, d.data(), e.data(), &m, wb.data(), iblock.data(), isplit.data(), z.data(), &n,
                    wk.data(), iw.data(), ifail.data(), &info);
            const double iterate = since(t);
            t = cpu_now();
            dormtr_("L", "U", "N", &n, &m, c.a, &n, tau.data(), z.data(), &n, work.data(), &rest, &info, 1, 1,
                    1);
            const double back = since(t);
            std::printf("| %s (%lld) | %s | %.3f | %.3f | %.3f | %.3f | %.3f |\n",
                        lwork == minimum ? "minimum 8n" : "optimum", static_cast<long long>(lwork),
                        huge ? "huge" : "4 KB", whole, reduce, bisect, iterate, back);
            std::fflush(stdout);
        }
    }
    return 0;
}
