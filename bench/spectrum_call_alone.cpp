// The LAPACK routine of selectSpectrum (dsyevx) or fullSpectrum (dsyevd)
// called alone from C, in the plug-ins' own library (the static 64-bit-integer
// OpenBLAS, OpenMP build, on the kernels' own thread runtime, one thread),
// with the plug-in's arguments, on a matrix read from a file:
//
//   spectrum_call_alone <file> <low|value|full> [reps]
//   spectrum_call_alone          (make bench: each case once on a random matrix of order 1000)
//
// <file> holds n*n doubles (a symmetric matrix, so either order); low: the
// 10 smallest by index; value: about 1 % of the spectrum around 0 by value;
// full: dsyevd with vectors. Each repetition runs the call's phases as the
// gateway does and times each: the scratch (zero-filled, the sizes the
// plug-in takes), the copy of A into the matrix the solver destroys (on huge
// pages, asked for before its first touch), the solver. bench/
// spectrum_call_profile runs this beside the plug-in in Octave and scipy.
// Prints one line a repetition:
//   alone: scratch=<s> copy=<s> solve=<s> m=<found> huge_mb=<MB on huge pages before the solve>
#include "huge_pages.h"
#include "random_blocks.h"
#include "sym_eigen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <vector>

#if defined(__linux__)
#  include <sys/mman.h>
#endif

namespace {

// The process's anonymous memory on huge pages now, in MB (Linux; -1 where
// it cannot be read).
double huge_mb() {
    std::FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f) return -1;
    char line[256];
    double kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "AnonHugePages: %lf kB", &kb) == 1) break;
    std::fclose(f);
    return kb < 0 ? -1 : kb / 1024;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Zero-filled memory of `count` doubles, fresh from the system and asked to
// be on huge pages before its first touch (the kernel zero-fills it as each
// page is first touched).
struct Fresh {
    double* p = nullptr;
    std::size_t bytes = 0;
    explicit Fresh(std::size_t count) : bytes(count * sizeof(double)) {
#if defined(__linux__)
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            std::perror("mmap");
            std::exit(1);
        }
        p = static_cast<double*>(m);
        spectrum::prefer_huge_pages(p, bytes);
#else
        p = static_cast<double*>(std::calloc(count, sizeof(double)));
#endif
    }
    ~Fresh() {
#if defined(__linux__)
        munmap(p, bytes);
#else
        std::free(p);
#endif
    }
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;
};

}  // namespace

int run(const std::vector<double>& input, lapack_int n, const std::string& what, int reps) {
    const std::size_t nn = static_cast<std::size_t>(n) * n;

    char range = 'I';
    lapack_int il = 1, iu = 10;
    double vl = 0, vu = 0;
    if (what == "value") {  // the semicircle of radius 2 sqrt(n / 3) holds 4x / (pi r) in [-x, x]
        range = 'V';
        vu = 0.01 * 3.14159265358979 / 4 * 2 * std::sqrt(n / 3.0);
        vl = -vu;
    } else if (what != "low" && what != "full") {
        std::fprintf(stderr, "spectrum_call_alone: unknown case %s (low, value or full)\n", what.c_str());
        return 2;
    }
    // The kernels start the threads their rule chooses, as in the plug-in
    // (one under OPENBLAS_NUM_THREADS=1).
    for (int r = 0; r < reps; ++r) {
        auto t = std::chrono::steady_clock::now();
        lapack_int m = 0;
        if (what == "full") {
            const lapack_int lwork = spectrum::dsyevd_work_length(n), liwork = spectrum::dsyevd_iwork_length(n);
            Fresh v(nn), work(static_cast<std::size_t>(lwork));
            std::vector<double> w(n);
            std::vector<lapack_int> iwork(liwork);
            const double scratch = seconds_since(t);
            t = std::chrono::steady_clock::now();
            std::memcpy(v.p, input.data(), nn * sizeof(double));
            const double copy = seconds_since(t);
            const double huge = huge_mb();
            t = std::chrono::steady_clock::now();
            spectrum::sym_eigen_all(n, 'V', v.p, w.data(), work.p, lwork, iwork.data(), liwork);
            const double solve = seconds_since(t);
            m = n;
            std::printf("alone: scratch=%.6f copy=%.6f solve=%.6f m=%lld huge_mb=%.0f\n", scratch, copy,
                        solve, static_cast<long long>(m), huge);
        } else {
            const lapack_int lwork = spectrum::dsyevx_work_length(n);
            Fresh z(nn), a(nn);
            std::vector<double> w(n), work(lwork);
            std::vector<lapack_int> iwork(spectrum::dsyevx_iwork_length(n)), ifail(spectrum::dsyevx_ifail_length(n));
            const double scratch = seconds_since(t);
            t = std::chrono::steady_clock::now();
            std::memcpy(a.p, input.data(), nn * sizeof(double));
            const double copy = seconds_since(t);
            const double huge = huge_mb();
            t = std::chrono::steady_clock::now();
            spectrum::sym_eigen_select(n, range, vl, vu, il, iu, 0.0, a.p, w.data(), z.p, work.data(), lwork,
                                       iwork.data(), ifail.data(), &m);
            const double solve = seconds_since(t);
            std::printf("alone: scratch=%.6f copy=%.6f solve=%.6f m=%lld huge_mb=%.0f\n", scratch, copy,
                        solve, static_cast<long long>(m), huge);
        }
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 1) {
        const lapack_int n = 1000;
        const std::vector<double> input = randomBlocks(static_cast<std::size_t>(n), 1, 36);
        for (const char* what : {"low", "value", "full"}) {
            std::printf("%s, n = %lld, a random matrix\n", what, static_cast<long long>(n));
            if (run(input, n, what, 1) != 0) return 1;
        }
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: spectrum_call_alone [<file> <low|value|full> [reps]]\n");
        return 2;
    }
    const std::string what = argv[2];
    const int reps = argc > 3 ? std::atoi(argv[3]) : 1;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    const auto n = static_cast<lapack_int>(std::llround(std::sqrt(static_cast<double>(bytes) / 8)));
    if (n < 1 || static_cast<long>(n * n * 8) != bytes) {
        std::fprintf(stderr, "%s: %ld bytes are not n*n doubles\n", argv[1], bytes);
        return 1;
    }
    std::vector<double> input(static_cast<std::size_t>(n) * n);
    if (std::fread(input.data(), 8, input.size(), f) != input.size()) {
        std::fprintf(stderr, "%s: short read\n", argv[1]);
        std::fclose(f);
        return 1;
    }
    std::fclose(f);
    return run(input, n, what, reps);
}
