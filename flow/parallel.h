// The kernels' ways to use more than the calling thread: a loop split into
// parts, the caller running the first and helpers the rest (run_parts), or
// a crew of helpers kept for one kernel call and given many short runs
// (crew); either way all are joined before the call returns. Nothing lives
// between calls, so nothing waits or has to be stopped when the plug-in is
// cleared or the host exits.
//
// Parts must not call the host. Only the caller's part may poll the host's
// interrupt: its exception (or any other) leaves run_parts only after every
// helper has joined, so no helper outlives the arrays it works on. A part
// that throws on a helper (an allocation) is rethrown on the caller after the
// join. A helper that cannot be started costs nothing but speed: the caller
// runs its part too.
#ifndef FLOW_PARALLEL_H
#define FLOW_PARALLEL_H

#include <atomic>
#include <condition_variable>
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

// Helpers kept for the length of one kernel call, for a loop that runs
// many times in a row, each run short (the labelling of Dinic's method, a
// run per level of a phase): a thread started per run would cost more than
// the run. Between runs a helper spins a little, then sleeps until the next
// run or the end. The caller is member 0 and always runs its part; a helper
// joins a run only if it comes before the caller has finished its own part,
// so a helper the machine has not scheduled never holds the caller up. A
// run's work must therefore be taken in shares by whoever comes (a counter
// of chunks), and a part must not count on the others having run. run()
// returns when every member that joined has finished, and an exception of
// any part leaves run() on the caller only after that. The destructor stops
// and joins the helpers, so an exception that leaves the caller's scope
// leaves no helper behind. As with run_parts, parts must not call the host
// and only member 0 may poll the host's interrupt; a helper that cannot be
// started makes the crew smaller.
class crew {
public:
    explicit crew(int members) {
        if (members <= 1) return;
        try {
            helpers_.reserve(static_cast<std::size_t>(members - 1));
        } catch (...) {
            return;  // no room to keep them: the caller alone
        }
        for (int m = 1; m < members; ++m) {
            try {
                helpers_.emplace_back([this, m] { serve(m); });
            } catch (...) {  // no thread (RLIMIT_NPROC) or no room for one
                break;
            }
        }
        members_ = 1 + static_cast<int>(helpers_.size());
    }
    crew(const crew&) = delete;
    crew& operator=(const crew&) = delete;
    ~crew() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stop_.store(true, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (helper_thread& h : helpers_) h.join();
    }

    int members() const { return members_; }

    // Runs part(0) on the caller and part(m) on each helper m that comes in time.
    template <class Part>
    void run(Part& part) {
        if (members_ == 1) {
            part(0);
            return;
        }
        job_ = [](void* p, int m) { (*static_cast<Part*>(p))(m); };
        context_ = &part;
        {
            std::lock_guard<std::mutex> lock(lock_);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        try {
            part(0);
        } catch (...) {
            close();
            failure_ = nullptr;  // the caller's exception is the one that leaves
            throw;
        }
        close();
        if (failure_) {
            std::exception_ptr f = failure_;
            failure_ = nullptr;
            std::rethrow_exception(f);
        }
    }

private:
    // Spins this many turns for the next run before sleeping: some tens of
    // microseconds, longer than the gap between two levels of a labelling,
    // far shorter than a phase's searches.
    static constexpr int spin_turns = 1 << 15;

    void serve(int m) {
        std::uint64_t seen = 0;
        for (;;) {
            int turn = 0;
            while (generation_.load(std::memory_order_acquire) == seen && turn < spin_turns) ++turn;
            if (generation_.load(std::memory_order_acquire) == seen) {
                std::unique_lock<std::mutex> lock(lock_);
                wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
            }
            seen = generation_.load(std::memory_order_acquire);
            if (stop_.load(std::memory_order_relaxed)) return;
            // Join run `seen` unless the caller has closed it (or gone on).
            active_.fetch_add(1, std::memory_order_seq_cst);
            if (closed_.load(std::memory_order_seq_cst) < seen &&
                generation_.load(std::memory_order_seq_cst) == seen) {
                try {
                    job_(context_, m);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(lock_);
                    if (!failure_) failure_ = std::current_exception();
                }
            }
            active_.fetch_sub(1, std::memory_order_seq_cst);
        }
    }

    // No helper joins the current run from now on; waits for those that did.
    void close() {
        closed_.store(generation_.load(std::memory_order_relaxed), std::memory_order_seq_cst);
        int turn = 0;
        while (active_.load(std::memory_order_seq_cst) > 0)
            if (++turn % 256 == 0) std::this_thread::yield();
    }

    std::vector<helper_thread> helpers_;
    int members_ = 1;
    std::mutex lock_;
    std::condition_variable wake_;
    std::atomic<std::uint64_t> generation_{0};  // the current run
    std::atomic<std::uint64_t> closed_{0};      // the last run closed to helpers
    std::atomic<int> active_{0};                // helpers inside a run
    std::atomic<bool> stop_{false};             // set before the last generation
    void (*job_)(void*, int) = nullptr;
    void* context_ = nullptr;
    std::exception_ptr failure_;  // under lock_ while helpers run
};

// Whether this thread takes `state` from `from` to `to`, no other having
// done so first: a load before the exchange, so that a state already taken
// costs no write to its cache line.
template <class T>
bool claim(std::atomic<T>& state, typename std::atomic<T>::value_type from,
           typename std::atomic<T>::value_type to, std::memory_order order = std::memory_order_relaxed) {
    return state.load(std::memory_order_relaxed) == from && state.compare_exchange_strong(from, to, order);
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
