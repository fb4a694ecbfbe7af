// The team: its members, started for one solver call by a Scope (each with a
// stack of its own) and joined when the call ends; the slot of each member,
// into which a region's descriptor is written before the member is woken;
// the running of a region on members 0 .. m-1 with the caller as member 0;
// and the members' wait for the next region (spin, yield, sleep). The
// count of members a Scope asks for and a region gets comes from outside
// (count_rule.cpp, omp_entry.cpp), and what fits in memory from
// library_memory.cpp: the team only starts, runs and joins.
#include "team.h"

#include "count_rule.h"

#if defined(SPECTRUM_OPENBLAS)

#include "library_memory.h"
#include "omp_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lapack_threads {

Team g_team;

void run_alone(void (*fn)(void*), void* data) {
    InRegion in(0, 1);
    fn(data);
}

int Team::grow(int size) {
    size = std::min(size, kMaxTeam);
    if (workers_ + 1 >= size) return workers_ + 1;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return workers_ + 1;
    if (pthread_attr_setstacksize(&attr, kMemberStack) == 0) {
        while (workers_ + 1 < size) {
            Member& m = members_[workers_ + 1];
            m.owner = this;
            m.index = workers_ + 1;
            m.stop = false;
            m.seen = m.go.load(std::memory_order_relaxed);
            if (pthread_create(&m.thread, &attr, &Team::main_of, &m) != 0) break;
            ++workers_;
        }
    }
    pthread_attr_destroy(&attr);
    return workers_ + 1;
}

void Team::stop() {
    for (int i = 1; i <= workers_; ++i) {
        members_[i].stop = true;
        members_[i].go.fetch_add(1, std::memory_order_seq_cst);
    }
    wake_sleepers();
    for (int i = 1; i <= workers_; ++i) pthread_join(members_[i].thread, nullptr);
    workers_ = 0;
}

void Team::run(const Region& r, Lag* lag) {
    using clock = std::chrono::steady_clock;
    const clock::time_point start = lag ? clock::now() : clock::time_point{};
    pending_.store(r.size - 1, std::memory_order_relaxed);
    // Each member's region is written before its own go is bumped
    // (release), and read by it only after it has seen the bump
    // (acquire): no member can read a region half written, and members
    // beyond the region are not woken at all.
    for (int i = 1; i < r.size; ++i) {
        members_[i].region = r;
        members_[i].go.fetch_add(1, std::memory_order_seq_cst);
    }
    wake_sleepers();
    {
        InRegion in(0, r.size);
        r.fn(r.data);
    }
    const clock::time_point own_end = lag ? clock::now() : clock::time_point{};
    Backoff backoff;
    while (pending_.load(std::memory_order_acquire) != 0) {
        if (backoff.wait_more()) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_.store(true, std::memory_order_seq_cst);
        while (pending_.load(std::memory_order_seq_cst) != 0) done_.wait(lock);
        waiting_.store(false, std::memory_order_relaxed);
    }
    if (lag) {
        lag->own += own_end - start;
        lag->wait += clock::now() - own_end;
    }
}

void* Team::main_of(void* arg) {
    auto* m = static_cast<Member*>(arg);
    m->owner->work(*m);
    return nullptr;
}

void Team::work(Member& m) {
    unsigned seen = m.seen;
    for (;;) {
        Backoff backoff;
        unsigned g;
        while ((g = m.go.load(std::memory_order_acquire)) == seen) {
            if (backoff.wait_more()) continue;
            std::unique_lock<std::mutex> lock(mutex_);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            while (m.go.load(std::memory_order_seq_cst) == seen) wake_.wait(lock);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
        seen = g;
        if (m.stop) return;
        const Region r = m.region;
        {
            InRegion in(m.index, r.size);
            r.fn(r.data);
        }
        if (pending_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            waiting_.load(std::memory_order_seq_cst)) {
            { std::lock_guard<std::mutex> lock(mutex_); }
            done_.notify_one();
        }
    }
}

// A member that has gone to sleep checks its go under the mutex after
// counting itself a sleeper; the bump comes before this count is read,
// so either the member sees the bump or it is woken here.
void Team::wake_sleepers() {
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
}

Scope::Scope(int threads, lapack_int order, bool follow_load) {
    calls_started();
    const int asked = threads;
    threads = team_fits(std::max(1, std::min(threads, kMaxTeam)));
    if (threads > 1) {
        std::lock_guard<std::mutex> master(g_team.master());
        g_team.in_scope = true;
        threads = g_team.grow(threads);
    }
    threads_ = threads;
    // The team first, then the library is told the count the team got, by
    // both ways a release may read it.
    omp_set_num_threads(threads);
    goto_set_num_threads(threads);
    const char* follow = std::getenv("MEXTOOLBOX_LAPACK_FOLLOW");
    if (follow_load && threads > 1 && !(follow && std::strcmp(follow, "0") == 0)) start_following(threads);
    // Now mapped: the buffers of the threads beyond the load's, and from
    // order 3 on (measured in each release) the caller's.
    library_mapped(threads - 1 + (order >= 3 ? 1 : 0));
    if (std::getenv("MEXTOOLBOX_LAPACK_TRACE"))
        std::fprintf(stderr, "lapack threads: %d asked, %d run\n", asked, threads);
}

Scope::~Scope() {
    stop_following();
    omp_set_num_threads(1);
    goto_set_num_threads(1);
    if (threads_ > 1) {
        std::lock_guard<std::mutex> master(g_team.master());
        g_team.stop();
        g_team.in_scope = false;
    }
}

}  // namespace lapack_threads

#else  // another LAPACK: it keeps its own threading

namespace lapack_threads {
Scope::Scope(int threads, lapack_int /*order*/, bool /*follow_load*/) : threads_(threads < 1 ? 1 : threads) {}
Scope::~Scope() = default;
}  // namespace lapack_threads

#endif
