// The library this folder's runtime tests stand in for: the OpenMP entry
// points as a conforming OpenMP program (and the library) calls them, the
// two ways a release takes the count it is told (goto_set_num_threads and
// openblas_set_num_threads, defined by library_emulation.cpp), its level-3 calls (items that wait for
// one another at a barrier with a timeout, so a wrong count fails instead of
// hanging), and a run queue the tests set. Used by the runtime's program
// (team_test, omp_entry_test, follow_load_test, library_memory_test), built
// plainly and with ThreadSanitizer.
#ifndef SPECTRUM_THREADS_TESTS_LIBRARY_EMULATION_H
#define SPECTRUM_THREADS_TESTS_LIBRARY_EMULATION_H

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

extern "C" {
void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags);
int omp_get_max_threads(void);
void omp_set_num_threads(int);
int omp_in_parallel(void);
int omp_get_thread_num(void);
int omp_get_num_threads(void);
int omp_get_num_places(void);
int omp_get_place_num_procs(int);
void omp_init_lock(void*);
void omp_destroy_lock(void*);
void omp_set_lock(void*);
void omp_unset_lock(void*);
int omp_test_lock(void*);
void goto_set_num_threads(int);
void openblas_set_num_threads(int);
}

namespace library_emulation {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#  else
constexpr bool kThreadSanitizer = false;
#  endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// The count the library was last told, and whether it forwards it to
// omp_set_num_threads (OpenBLAS 0.3.21 does, 0.3.29 and later do not).
// g_explicit: the count was told by openblas_set_num_threads, which from
// 0.3.34 on makes it the user's own: the library then splits every call by
// it and no longer asks omp_get_max_threads, for the life of the process
// (goto_set_num_threads sets the count alone, in every release).
extern int g_told;
extern bool g_forwards;
extern bool g_explicit;

// What one region saw: per member number, how often fn ran as that member
// (written by that member only, read by the caller after the region: any
// missing ordering is a race ThreadSanitizer reports), and whether every
// member saw the region's size.
struct Tally {
    static constexpr int kSlots = 64;
    int size = 0;
    int runs[kSlots] = {};
    std::atomic<int> wrong{0};
};

// A region's function over a Tally.
void tally(void* p);

// Empty when the region (of `size` members) ran exactly once on each.
std::string check(const Tally& t, int size);

// The library's way of running a level-3 call: `items` jobs, shared out over
// the region's members by the static schedule GCC compiles `omp parallel
// for` to; each job waits at a barrier until all have arrived (the jobs of
// one call hand panels to one another), giving up after `timeout`. `members`
// is the region's size as its member 0 saw it. With `lead`, member 0 works
// that long before its jobs (the others wait for it at the barrier), so
// that the caller's wait after its share stays a small part of it and the
// lag rule leaves the count alone.
struct Jobs {
    int items = 0;
    std::chrono::milliseconds timeout{0};
    std::chrono::milliseconds lead{0};
    std::atomic<int> arrived{0};
    std::atomic<int> timed_out{0};
    std::atomic<int> ran[64] = {};
    std::atomic<int> thread_of[64] = {};
    std::atomic<int> members{0};
};

enum class Release { forwards_counts_by_nthreads, keeps_count_opens_without, keeps_count_opens_with_count };

// Runs j's jobs in one region (opened with the item count, as under
// OMP_ADAPTIVE, or without one); empty when every job ran once on a member
// of its own.
std::string run_jobs(Jobs& j, Release release);

// One call of the library emulated by `release`: the count it splits by
// (0.3.21: omp_get_max_threads(), which its forwarding made the told count;
// later: the count it was told), then the region.
std::string library_call(Release release, std::chrono::milliseconds timeout);

// A library call that asks for its count first, as every release does at
// the start of each call: `items` jobs from what omp_get_max_threads()
// gives, bounded by the count told; 0.3.21 then forwards the count it takes
// to omp_set_num_threads; under OMP_ADAPTIVE the region is opened with the
// item count. `between` runs after the split, before the region (another
// query of the library's, say); `items`, when given, gets the count split by.
// A library told its count by openblas_set_num_threads (g_explicit) splits
// by that count without asking, as 0.3.34 does.
std::string asking_library_call(Release release, std::chrono::milliseconds timeout,
                                const std::function<void()>& between = [] {}, int* items = nullptr);

// A run queue set by the test: 1 is this thread alone (every core idle),
// kLoaded more tasks than any machine has cores.
constexpr int kLoaded = 100000;
extern std::atomic<int> g_queue;
int test_queue();

}  // namespace library_emulation

#endif
