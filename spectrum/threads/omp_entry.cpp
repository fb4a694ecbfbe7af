// The OpenMP entry points the library calls, and what each promises. They
// are defined here, local to the plug-in like the library itself (its
// version script exports mexFunction only), so that no OpenMP runtime is
// loaded and the library's parallel regions run on the team of team.cpp.
// This file turns each call into the team's terms and keeps the OpenMP
// meaning of each; it starts no thread itself (team.cpp), decides no count
// (count_rule.cpp: the nthreads value while a Scope follows the load, and
// the members of a region opened without a count), and maps nothing
// (library_memory.cpp).
//
// after it. Each entry point has its OpenMP meaning:
//
//   GOMP_parallel(fn, data, n, flags)  runs fn(data) once on each member
//       0 .. m-1 of a region (the caller is member 0) and returns when every
//       member has finished; m is n, or the nthreads value when n is 0. The
//       team's members beyond m stay idle and never run the region. A region
//       met inside another region, or on a SerialHere thread, runs on its
//       thread alone (one level of parallelism, as OpenMP's default
//       max-active-levels of 1). A region asking for more members than the
//       team has gets them started for it; outside a Scope they are joined at
//       the region's end. (The library asks at most the count it was told, so
//       this is a safety net, not a path the kernels take; where even that
//       fails the region runs with the members there are.)
//   omp_get_thread_num / omp_get_num_threads  the member's number and the
//       size of the innermost region (0 and 1 outside any).
//   omp_in_parallel  true inside an active region (one of two members or
//       more), in any region within one, and on a SerialHere thread.
//   omp_get_max_threads  the members a region without a count gets now: the
//       nthreads value, 1 where a region would run alone.
//   omp_set_num_threads(n)  sets the nthreads value (n < 1 is ignored).
//   omp_get_num_places / omp_get_place_num_procs  one place of one
//       processor: members are not bound to processors, and the library sizes
//       its buffers at load by the processors of the places (one buffer, not
//       one per core).
//   omp_init_lock / omp_destroy_lock / omp_set_lock / omp_unset_lock /
//   omp_test_lock  OpenMP's simple locks on the four bytes of libgomp's
//       omp_lock_t, which the library allocates.
//
// What the library does with them (OpenBLAS 0.3.21, 0.3.29 and 0.3.34 were
// read): each BLAS call takes omp_get_max_threads() as its thread count (1
// when omp_in_parallel()), from 0.3.29 on bounded by the value
// omp_get_max_threads() gave when the library initialised at load; it splits
// its work into that many items and runs them in one region through
// GOMP_parallel, with n = 0, or with n = the item count under OMP_ADAPTIVE.
// Level-3 items wait on one another, so two items on one thread never end:
// every item needs a member of its own. Hence the nthreads value starts at
// the most members a team can have (what the library reads at load), a Scope
// sets it to the size of the team it started, and the library is told the
// same count (goto_set_num_threads, which 0.3.21 forwards to
// omp_set_num_threads and later releases do not): its regions never ask for
// more members than there are, whichever way a release passes the count.
// Not openblas_set_num_threads: from 0.3.34 on it also makes the count the
// user's own, and the library then stops asking omp_get_max_threads for the
// life of the process, so that no count handed out later reaches it.
#include "omp_entry.h"

#if defined(SPECTRUM_OPENBLAS)

#include "count_rule.h"
#include "team.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace lapack_threads {
std::atomic<int> g_nthreads{kMaxTeam};
}  // namespace lapack_threads

using lapack_threads::g_nthreads;
using lapack_threads::g_team;
using lapack_threads::kMaxTeam;
using lapack_threads::tl_active;
using lapack_threads::tl_level;
using lapack_threads::tl_member;
using lapack_threads::tl_serial;
using lapack_threads::tl_size;

extern "C" {
int omp_get_max_threads(void) {
    if (tl_level > 0 || tl_serial > 0) return 1;
    if (!lapack_threads::following()) return g_nthreads.load(std::memory_order_relaxed);
    lapack_threads::follow_load();
    const int n = g_nthreads.load(std::memory_order_relaxed);
    lapack_threads::handed(n);
    return n;
}
void omp_set_num_threads(int n) {
    if (n < 1) return;
    g_nthreads.store(std::min(n, kMaxTeam), std::memory_order_relaxed);
    lapack_threads::handed(std::min(n, kMaxTeam));
}
int omp_in_parallel(void) { return tl_active > 0 || tl_serial > 0; }
int omp_get_thread_num(void) { return tl_member; }
int omp_get_num_threads(void) { return tl_size; }
int omp_get_num_places(void) { return 1; }
int omp_get_place_num_procs(int place) { return place == 0 ? 1 : 0; }

static_assert(sizeof(std::atomic<int>) == 4 && alignof(std::atomic<int>) <= 4,
              "an OpenMP lock is four bytes");
void omp_init_lock(void* lock) { new (lock) std::atomic<int>(0); }
void omp_destroy_lock(void* /*lock*/) {}
void omp_set_lock(void* lock) {
    auto* held = static_cast<std::atomic<int>*>(lock);
    lapack_threads::Backoff backoff;
    while (held->exchange(1, std::memory_order_acquire) != 0) {
        if (!backoff.wait_more()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
void omp_unset_lock(void* lock) { static_cast<std::atomic<int>*>(lock)->store(0, std::memory_order_release); }
int omp_test_lock(void* lock) {
    return static_cast<std::atomic<int>*>(lock)->exchange(1, std::memory_order_acquire) == 0;
}

void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned /*flags: binding*/) {
    if (tl_level > 0 || tl_serial > 0) return lapack_threads::run_alone(fn, data);
    int want = num_threads != 0 ? static_cast<int>(std::min<unsigned>(num_threads, kMaxTeam))
                                : g_nthreads.load(std::memory_order_relaxed);
    const bool follows = lapack_threads::following();
    if (follows) want = lapack_threads::region_members(num_threads != 0 ? want : 0);
    if (want <= 1) return lapack_threads::run_alone(fn, data);
    std::lock_guard<std::mutex> master(g_team.master());
    const int size = g_team.grow(want);
    if (size <= 1) return lapack_threads::run_alone(fn, data);
    g_team.run(lapack_threads::Region{fn, data, std::min(want, size)},
               follows ? lapack_threads::region_lag() : nullptr);
    if (!g_team.in_scope) g_team.stop();
}
}  // extern "C"

#endif  // SPECTRUM_OPENBLAS
