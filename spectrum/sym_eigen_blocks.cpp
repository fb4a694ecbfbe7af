#include "threads/lapack_threads.h"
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

// One worker's workspaces, and the lengths its last block's order asks for
// (for 'N' a workspace query: kept while the order repeats).
struct Workspace {
    double* work;
    lapack_int* iwork;
    lapack_int order = -1, lwork = 1, liwork = 1;
};

// Solves the blocks of the chunk whose orders lie in (above, upto].
void solve(const double* sizes, const Chunk& c, char jobz, double* a, double* w, Workspace& ws,
           lapack_int above, lapack_int upto) {
    const char uplo = 'U';
    a += c.a_at;
    w += c.w_at;
    for (std::size_t k = c.first; k < c.last; ++k) {
        lapack_int b = block_order(sizes[k]);
        if (b > above && b <= upto) {  // an empty block costs no solver call
            if (b != ws.order) {
                ws.order = b;
                ws.lwork = block_work_length(b, jobz);
                ws.liwork = block_iwork_length(b, jobz);
            }
            lapack_int info = 0;
            dsyevd_(&jobz, &uplo, &b, a, &b, w, ws.work, &ws.lwork, ws.iwork, &ws.liwork, &info, 1, 1);
            lapack_threads::SerialHere::called(b);
        }
        a += b * b;
        w += b;
    }
}

// The blocks' orders with their estimated single-thread times, one entry per
// order, largest first.
struct Order {
    lapack_int order;
    std::size_t blocks;
    double seconds;
};
std::vector<Order> orders_of(const double* sizes, std::size_t count, char jobz) {
    std::vector<lapack_int> all;
    all.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        if (const lapack_int b = block_order(sizes[k]); b > 0) all.push_back(b);
    std::sort(all.begin(), all.end(), [](lapack_int x, lapack_int y) { return x > y; });
    std::vector<Order> out;
    for (lapack_int b : all) {
        if (out.empty() || out.back().order != b) out.push_back(Order{b, 0, 0.0});
        ++out.back().blocks;
        out.back().seconds += lapack_threads::block_seconds(b, jobz);
    }
    return out;
}

// Runs of consecutive blocks of about `target` estimated seconds, counting
// only the blocks of order up to `upto` (the others are not the runs'
// business).
std::vector<Chunk> chunks_of(const double* sizes, std::size_t count, char jobz, lapack_int upto,
                             double target) {
    std::vector<Chunk> chunks;
    Chunk c{0, 0, 0, 0};
    std::size_t a_at = 0, w_at = 0;
    double t = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const lapack_int b = block_order(sizes[k]);
        a_at += static_cast<std::size_t>(b * b);
        w_at += static_cast<std::size_t>(b);
        if (b > 0 && b <= upto) t += lapack_threads::block_seconds(b, jobz);
        if (t >= target || k + 1 == count) {
            c.last = k + 1;
            chunks.push_back(c);
            c = Chunk{k + 1, 0, a_at, w_at};
            t = 0;
        }
    }
    return chunks;
}

}  // namespace

BlockPlan sym_eigen_blocks_plan(const double* sizes, std::size_t count, char jobz, int workers) {
    const std::vector<Order> orders = orders_of(sizes, count, jobz);
    BlockPlan p;
    std::size_t blocks = 0;
    double total = 0;
    for (const Order& o : orders) blocks += o.blocks, total += o.seconds;
    if (orders.empty()) return p;
    p.largest = p.shared_largest = orders.front().order;
    workers = static_cast<int>(std::min<std::size_t>(std::max(workers, 1), blocks));

    // The largest orders go to the first worker while they fit in its share.
    double reserved = 0;
    std::size_t reserved_blocks = 0, next = 0;
    if (workers > 1) {
        const double budget = std::max(total / workers, lapack_threads::block_seconds(p.largest, jobz));
        while (next < orders.size() && reserved + orders[next].seconds <= budget * (1 + 1e-12)) {
            reserved += orders[next].seconds;
            reserved_blocks += orders[next].blocks;
            ++next;
        }
        if (next == orders.size()) workers = 1;  // all of it is one worker's share
    }
    if (workers > 1) {
        p.shared_largest = next == 0 ? p.largest : orders[next].order;
        p.chunk_seconds = std::max((total - reserved) / (16.0 * workers), 5e-5);
        const std::size_t runs = chunks_of(sizes, count, jobz, p.shared_largest, p.chunk_seconds).size();
        const std::size_t takers = std::min(blocks - reserved_blocks, runs) + (reserved_blocks > 0 ? 1 : 0);
        workers = static_cast<int>(std::min<std::size_t>(workers, takers));
    }
    if (workers <= 1) {
        workers = 1;
        p.shared_largest = p.largest;
        p.chunk_seconds = 0;
    }
    p.workers = workers;
    for (const Order& o : orders) {
        p.lwork = std::max(p.lwork, block_work_length(o.order, jobz));
        p.liwork = std::max(p.liwork, block_iwork_length(o.order, jobz));
        if (workers > 1 && o.order <= p.shared_largest) {
            p.shared_lwork = std::max(p.shared_lwork, block_work_length(o.order, jobz));
            p.shared_liwork = std::max(p.shared_liwork, block_iwork_length(o.order, jobz));
        }
    }
    return p;
}

BlockPlan sym_eigen_blocks_plan(const double* sizes, std::size_t count, char jobz) {
    double seconds = 0;
    std::size_t blocks = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const lapack_int b = block_order(sizes[k]);
        if (b > 0) seconds += lapack_threads::block_seconds(b, jobz), ++blocks;
    }
    const int rule = lapack_threads::for_blocks(seconds, blocks, lapack_threads::sample(false));
    const BlockPlan p = sym_eigen_blocks_plan(sizes, count, jobz, lapack_threads::fit_address_space(rule));
    if (std::getenv("MEXTOOLBOX_LAPACK_TRACE"))
        std::fprintf(stderr, "lapack threads: %d block workers (largest order %lld, others up to %lld)\n",
                     p.workers, static_cast<long long>(p.largest), static_cast<long long>(p.shared_largest));
    return p;
}

void sym_eigen_blocks(const double* sizes, std::size_t count, char jobz, double* a, double* w,
                      const BlockPlan& plan, double* work, lapack_int* iwork) {
    // Every call runs single-threaded, also on the caller's thread.
    lapack_threads::SerialHere serial;
    Workspace first{work, iwork};
    if (plan.workers <= 1) {
        solve(sizes, Chunk{0, count, 0, 0}, jobz, a, w, first, 0, plan.largest);
        return;
    }

    // Runs of about equal estimated time, many more than workers, so that
    // the last ones to finish are short whatever the mix of orders; taken in
    // order from a shared counter.
    const std::vector<Chunk> chunks = chunks_of(sizes, count, jobz, plan.shared_largest, plan.chunk_seconds);
    std::atomic<std::size_t> next{0};
    auto take_runs = [&](Workspace& ws) {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < chunks.size();)
            solve(sizes, chunks[i], jobz, a, w, ws, 0, plan.shared_largest);
    };
    auto worker = [&](int id) {
        lapack_threads::SerialHere serial_worker;
        Workspace ws{work + plan.lwork + static_cast<std::size_t>(id - 1) * plan.shared_lwork,
                     iwork + plan.liwork + static_cast<std::size_t>(id - 1) * plan.shared_liwork};
        take_runs(ws);
    };
    std::vector<std::thread> threads;
    for (int id = 1; id < plan.workers; ++id) {
        try {
            threads.emplace_back(worker, id);
        } catch (...) {
            break;  // out of threads: the ones running take the rest
        }
    }
    // The first worker's own blocks, then its turns at the runs.
    if (plan.shared_largest < plan.largest)
        solve(sizes, Chunk{0, count, 0, 0}, jobz, a, w, first, plan.shared_largest, plan.largest);
    take_runs(first);
    for (std::thread& t : threads) t.join();
}

}  // namespace spectrum
