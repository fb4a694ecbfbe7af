// The team that runs the library's parallel regions: its members (threads
// started for one solver call, each with a stack of its own), the slot in
// which each member finds the region it is to run, how a region is run and
// waited for, and the joining of the members when the call ends. How many
// members a region gets is not decided here (count_rule.cpp, through the
// entry points of omp_entry.cpp), nor whether the members fit in memory
// (library_memory.cpp).
#ifndef SPECTRUM_THREADS_TEAM_H
#define SPECTRUM_THREADS_TEAM_H

#include "lapack_threads.h"

#if defined(SPECTRUM_OPENBLAS)

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include <pthread.h>
#if defined(__x86_64__) || defined(__i386__)
#  include <immintrin.h>
#endif

namespace lapack_threads {

constexpr int kMaxTeam = 64;
// A member runs the library's inner kernels only (the level-3 drivers and
// their job tables stay on the calling thread): a small stack of its own,
// whatever RLIMIT_STACK says (a site's `ulimit -s 500000` would otherwise
// give every member half a gigabyte of address space).
constexpr std::size_t kMemberStack = std::size_t{4} << 20;

// What the calling thread is in: the entry points' answers (team.cpp keeps
// them as the regions open and close; SerialHere marks its threads).
inline thread_local int tl_member = 0;  // omp_get_thread_num
inline thread_local int tl_size = 1;    // omp_get_num_threads
inline thread_local int tl_level = 0;   // regions this thread is in
inline thread_local int tl_active = 0;  // of those, active ones
inline thread_local int tl_serial = 0;  // SerialHere scopes on this thread

inline void cpu_relax() {
#  if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#  else
    std::this_thread::yield();
#  endif
}

// Waits before sleeping: a region follows the previous one within
// microseconds during a call (each matrix-vector product of the reduction is
// one), and a sleep and wake-up costs more than that. First a short spin
// (about 50 us), then yielding the core for up to a millisecond, so that a
// member the scheduler has put on the same core gets to run (with more
// threads than free cores, pure spinning keeps out the very thread the
// others wait for); then the caller sleeps.
class Backoff {
public:
    bool wait_more() {
        if (spins_ < 1000) {
            ++spins_;
            cpu_relax();
            return true;
        }
        if (spins_++ == 1000) start_ = std::chrono::steady_clock::now();
        std::this_thread::yield();
        return (spins_ & 15) != 0 || std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(1);
    }

private:
    int spins_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// The calling thread as member `member` of a region of `size` (restored when
// it ends).
class InRegion {
public:
    InRegion(int member, int size) : member_(tl_member), size_(tl_size), active_(size > 1 ? 1 : 0) {
        tl_member = member;
        tl_size = size;
        ++tl_level;
        tl_active += active_;
    }
    ~InRegion() {
        tl_member = member_;
        tl_size = size_;
        --tl_level;
        tl_active -= active_;
    }
    InRegion(const InRegion&) = delete;
    InRegion& operator=(const InRegion&) = delete;

private:
    int member_, size_, active_;
};

// The caller's time in regions: its own share of their work, and its wait
// for the other members after that share.
struct Lag {
    std::chrono::steady_clock::duration own{}, wait{};
};

struct Region {
    void (*fn)(void*) = nullptr;
    void* data = nullptr;
    int size = 1;
};

// A region run on the calling thread alone.
void run_alone(void (*fn)(void*), void* data);

class Team {
public:
    // Starts members until the team has `size` (the caller included), as far
    // as threads can be had; returns the team's size.
    int grow(int size);

    // Ends and joins every member.
    void stop();

    int size() const { return workers_ + 1; }
    // Members not asleep now (working, or waiting awake for a region).
    int awake() const { return workers_ - sleepers_.load(std::memory_order_relaxed); }

    // Runs r on members 0 .. r.size - 1 (r.size <= size()), the caller
    // being member 0; returns when all have finished.
    // With `lag`, the caller adds the time of its own share and of its wait
    // for the others after it.
    void run(const Region& r, Lag* lag);

    // One thread at a time opens regions on the team (the gateway's; the
    // library's calls from other threads are SerialHere ones).
    std::mutex& master() { return master_; }
    bool in_scope = false;  // a Scope keeps the team between regions

private:
    struct alignas(64) Member {
        std::atomic<unsigned> go{0};  // bumped for each region of this member, and to stop it
        unsigned seen = 0;            // go when the thread was started
        Region region;
        bool stop = false;
        Team* owner = nullptr;
        int index = 0;
        pthread_t thread{};
    };

    static void* main_of(void* arg);
    void work(Member& m);
    void wake_sleepers();

    Member members_[kMaxTeam];  // [0] unused: member 0 is the caller
    int workers_ = 0;
    std::atomic<int> pending_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<bool> waiting_{false};
    std::mutex mutex_, master_;
    std::condition_variable wake_, done_;
};

extern Team g_team;

}  // namespace lapack_threads

#endif  // SPECTRUM_OPENBLAS

#endif
