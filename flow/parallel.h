// The kernels' one way to use more than the calling thread: a loop split
// into parts, the caller running the first and helpers the rest, all joined
// before the call returns. Nothing lives between calls, so nothing waits or
// has to be stopped when the plug-in is cleared or the host exits.
//
// Parts must not call the host. Only the caller's part may poll the host's
// interrupt: its exception (or any other) leaves run_parts only after every
// helper has joined, so no helper outlives the arrays it works on. A part
// that throws on a helper (an allocation) is rethrown on the caller after the
// join. A helper that cannot be started costs nothing but speed: the caller
// runs its part too.
#ifndef FLOW_PARALLEL_H
#define FLOW_PARALLEL_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#  include <pthread.h>
#endif

namespace flow {

// A helper thread with a stack of its own size. The parts are flat loops;
// a POSIX thread started without attributes would reserve RLIMIT_STACK's
// size instead (8 MB of address space by default, each, and kept in the C
// library's cache of stacks after the join), which a tight `ulimit -v`
// leaves no room for. Windows threads reserve 1 MB.
class helper_thread {
public:
    static constexpr std::size_t stack_bytes = std::size_t(1) << 20;

    // Throws std::system_error (or std::bad_alloc) when the thread cannot start.
    explicit helper_thread(std::function<void()> body) {
#if defined(_WIN32)
        thread_ = std::thread(std::move(body));
#else
        auto box = std::make_unique<std::function<void()> >(std::move(body));
        pthread_attr_t attr;
        int rc = pthread_attr_init(&attr);
        if (rc == 0) {
            rc = pthread_attr_setstacksize(&attr, stack_bytes);
            if (rc == 0) rc = pthread_create(&id_, &attr, &helper_thread::run, box.get());
            pthread_attr_destroy(&attr);
        }
        if (rc != 0) throw std::system_error(rc, std::generic_category());
        (void)box.release();  // run() owns it now
        started_ = true;
#endif
    }
    helper_thread(helper_thread&& o) noexcept {
#if defined(_WIN32)
        thread_ = std::move(o.thread_);
#else
        id_ = o.id_;
        started_ = o.started_;
        o.started_ = false;
#endif
    }
    helper_thread(const helper_thread&) = delete;
    helper_thread& operator=(const helper_thread&) = delete;
    helper_thread& operator=(helper_thread&&) = delete;
    ~helper_thread() { join(); }

    void join() {
#if defined(_WIN32)
        if (thread_.joinable()) thread_.join();
#else
        if (started_) pthread_join(id_, nullptr);
        started_ = false;
#endif
    }

private:
#if defined(_WIN32)
    std::thread thread_;
#else
    static void* run(void* box) {
        const std::unique_ptr<std::function<void()> > body(static_cast<std::function<void()>*>(box));
        (*body)();  // never throws: run_parts hands in a body that catches
        return nullptr;
    }
    pthread_t id_{};
    bool started_ = false;
#endif
};

// Runs part(p) for p = 0 .. parts - 1, part 0 on the calling thread, the
// others on up to parts - 1 helpers. Returns when all have finished.
template <class Part>
void run_parts(int parts, Part part) {
    if (parts <= 1) {
        part(0);
        return;
    }
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto guarded = [&](int p) {
        try {
            part(p);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failure_lock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<helper_thread> helpers;
    std::vector<int> unstarted;
    try {
        helpers.reserve(static_cast<std::size_t>(parts - 1));
        unstarted.reserve(static_cast<std::size_t>(parts - 1));
    } catch (...) {  // no room to keep them: all on the caller
        for (int p = 0; p < parts; ++p) part(p);
        return;
    }
    for (int p = 1; p < parts; ++p) {
        try {
            helpers.emplace_back([&guarded, p] { guarded(p); });
        } catch (...) {  // no thread (RLIMIT_NPROC) or no room for one: the caller runs it
            unstarted.push_back(p);
        }
    }
    // If part 0 throws, the helpers' destructors join them before the
    // exception leaves.
    part(0);
    for (int p : unstarted) part(p);
    for (helper_thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

// The first column of part p when columns 0 .. n - 1 of a compressed-column
// matrix are split into `parts` runs of about equal work, a column counting
// one plus its entries; part p covers [columns_begin(p), columns_begin(p + 1)).
inline std::uint64_t columns_begin(std::uint64_t n, const std::uint64_t* jc, int parts, int p) {
    if (p <= 0) return 0;
    if (p >= parts) return n;
    const std::uint64_t total = n + jc[n];
    const std::uint64_t goal = total / static_cast<std::uint64_t>(parts) * static_cast<std::uint64_t>(p) +
                               total % static_cast<std::uint64_t>(parts) * static_cast<std::uint64_t>(p) /
                                   static_cast<std::uint64_t>(parts);
    std::uint64_t lo = 0, hi = n;  // the least j with j + jc[j] >= goal
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (mid + jc[mid] < goal)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Runs body(p, from, to, caller) for the `parts` runs of columns of about
// equal work, [from, to) = [columns_begin(p), columns_begin(p + 1)), as
// run_parts does; `caller` is true for the part on the calling thread, the
// one that may poll the host's interrupt.
template <class Body>
void run_column_parts(std::uint64_t n, const std::uint64_t* jc, int parts, Body body) {
    std::vector<std::uint64_t> bound(static_cast<std::size_t>(parts) + 1);
    for (int p = 0; p <= parts; ++p) bound[static_cast<std::size_t>(p)] = columns_begin(n, jc, parts, p);
    run_parts(parts, [&](int p) {
        body(p, bound[static_cast<std::size_t>(p)], bound[static_cast<std::size_t>(p) + 1], p == 0);
    });
}

// The bounds of part p of `parts` over 0 .. count - 1, equal to within one.
inline std::uint64_t part_begin(std::uint64_t count, int parts, int p) {
    const std::uint64_t k = static_cast<std::uint64_t>(parts), q = static_cast<std::uint64_t>(p);
    return count / k * q + (count % k < q ? count % k : q);
}

}  // namespace flow

#endif
