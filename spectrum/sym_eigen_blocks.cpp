#include "lapack_threads.h"
#include "sym_eigen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace spectrum {

namespace {

// A run of consecutive blocks handed to one worker at a time, with the
// offsets of its first block in a and in w.
struct Chunk {
    std::size_t first, last;  // blocks [first, last)
    std::size_t a_at, w_at;
};

void solve(const double* sizes, const Chunk& c, char jobz, double* a, double* w, double* work,
           lapack_int lwork, lapack_int* iwork, lapack_int liwork) {
    const char uplo = 'U';
    a += c.a_at;
    w += c.w_at;
    for (std::size_t k = c.first; k < c.last; ++k) {
        lapack_int b = block_order(sizes[k]);
        if (b == 0) continue;  // an empty block costs no solver call
        lapack_int info = 0;
        dsyevd_(&jobz, &uplo, &b, a, &b, w, work, &lwork, iwork, &liwork, &info, 1, 1);
        lapack_threads::SerialHere::called(b);
        a += b * b;
        w += b;
    }
}

double total_seconds(const double* sizes, std::size_t count, char jobz) {
    double t = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const lapack_int b = block_order(sizes[k]);
        if (b > 0) t += lapack_threads::block_seconds(b, jobz);
    }
    return t;
}

}  // namespace

BlockPlan sym_eigen_blocks_plan(const double* sizes, std::size_t count, char jobz) {
    BlockPlan p;
    for (std::size_t k = 0; k < count; ++k) p.largest = std::max(p.largest, block_order(sizes[k]));
    p.lwork = block_work_length(p.largest, jobz);
    p.liwork = block_iwork_length(p.largest, jobz);
    const double seconds = total_seconds(sizes, count, jobz);
    lapack_threads::Machine m = lapack_threads::sample(false);
    if (lapack_threads::for_blocks(seconds, m) > 1) m = lapack_threads::sample(true);
    p.workers = lapack_threads::fit_address_space(lapack_threads::for_blocks(seconds, m));
    if (std::getenv("MEXTOOLBOX_LAPACK_TRACE"))
        std::fprintf(stderr, "lapack threads: %d block workers\n", p.workers);
    return p;
}

void sym_eigen_blocks(const double* sizes, std::size_t count, char jobz, double* a, double* w, double* work,
                      lapack_int lwork, lapack_int* iwork, lapack_int liwork, int workers) {
    // Every call runs single-threaded, also on the caller's thread.
    lapack_threads::SerialHere serial;
    if (workers <= 1) {
        solve(sizes, Chunk{0, count, 0, 0}, jobz, a, w, work, lwork, iwork, liwork);
        return;
    }

    // Chunks of about equal estimated time, many more than workers, so that
    // the last ones to finish are short whatever the mix of orders; taken in
    // order from a shared counter.
    const double target = std::max(total_seconds(sizes, count, jobz) / (16.0 * workers), 5e-5);
    std::vector<Chunk> chunks;
    {
        Chunk c{0, 0, 0, 0};
        std::size_t a_at = 0, w_at = 0;
        double t = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const lapack_int b = block_order(sizes[k]);
            a_at += static_cast<std::size_t>(b * b);
            w_at += static_cast<std::size_t>(b);
            if (b > 0) t += lapack_threads::block_seconds(b, jobz);
            if (t >= target || k + 1 == count) {
                c.last = k + 1;
                chunks.push_back(c);
                c = Chunk{k + 1, 0, a_at, w_at};
                t = 0;
            }
        }
    }

    std::atomic<std::size_t> next{0};
    auto worker = [&](int id) {
        lapack_threads::SerialHere serial_worker;
        double* my_work = work + static_cast<std::size_t>(id) * lwork;
        lapack_int* my_iwork = iwork + static_cast<std::size_t>(id) * liwork;
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
            solve(sizes, chunks[i], jobz, a, w, my_work, lwork, my_iwork, liwork);
    };
    std::vector<std::thread> threads;
    for (int id = 1; id < workers && id < static_cast<int>(chunks.size()); ++id) {
        try {
            threads.emplace_back(worker, id);
        } catch (...) {
            break;  // out of threads: the ones running take the rest
        }
    }
    worker(0);
    for (std::thread& t : threads) t.join();
}

}  // namespace spectrum
