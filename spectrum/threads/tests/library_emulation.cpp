// The library the runtime's tests stand in for (library_emulation.h).
#include "library_emulation.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace library_emulation {

// Starts at one, so a library_call made before any count is told splits into a single job.
int g_told = 1;
bool g_forwards = false;
bool g_explicit = false;
std::atomic<int> g_queue{1};

int test_queue() { return g_queue.load(); }

}  // namespace library_emulation

extern "C" void goto_set_num_threads(int n) {
    library_emulation::g_told = n;
    // Without forwarding, g_told and the OpenMP count can differ, and run_jobs shows what a region
    // then does with the told count.
    if (library_emulation::g_forwards) omp_set_num_threads(n);
}

// As 0.3.34's: the same count, now the user's own for good.
extern "C" void openblas_set_num_threads(int n) {
    library_emulation::g_explicit = true;
    goto_set_num_threads(n);
}

namespace library_emulation {

void tally(void* p) {
    auto* t = static_cast<Tally*>(p);
    const int me = omp_get_thread_num();
    // A region of one member must report that it is not in parallel, a larger one that it is.
    if (omp_get_num_threads() != t->size || me < 0 || me >= t->size || (omp_in_parallel() != 0) != (t->size > 1))
        t->wrong.fetch_add(1);
    // A plain increment is enough, since each member touches its own slot; the bound keeps a wrong
    // number out of the array.
    if (me >= 0 && me < Tally::kSlots) ++t->runs[me];
}

std::string check(const Tally& t, int size) {
    std::string bad;
    // Looks at all slots, not just the first `size`, so a member beyond the region is reported
    // too: with size 2, one run in slot 5 is an error.
    for (int i = 0; i < Tally::kSlots; ++i) {
        const int want = i < size ? 1 : 0;
        if (t.runs[i] != want)
            bad += " member " + std::to_string(i) + " ran " + std::to_string(t.runs[i]) + " times;";
    }
    if (t.wrong.load() != 0) bad += " queries wrong in " + std::to_string(t.wrong.load()) + " members;";
    return bad;
}

namespace {

void jobs_region(void* p) {
    auto* j = static_cast<Jobs*>(p);
    const int members = omp_get_num_threads(), me = omp_get_thread_num();
    if (me == 0) {
        j->members.store(members);
        if (j->lead.count() > 0) std::this_thread::sleep_for(j->lead);
    }
    // Rounded up, so members * chunk covers every item. Four items on four members give chunks of
    // 1; two items on one member give a chunk of 2, whose first job waits for a second that cannot
    // arrive.
    const int chunk = (j->items + members - 1) / members;
    for (int i = me * chunk; i < std::min(j->items, (me + 1) * chunk); ++i) {
        j->ran[i].fetch_add(1);
        j->thread_of[i].store(me);
        j->arrived.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + j->timeout;
        while (j->arrived.load() < j->items) {
            if (std::chrono::steady_clock::now() > until) {
                j->timed_out.fetch_add(1);
                // Leaves the rest of the chunk unrun, so those jobs show up in run_jobs as having
                // run 0 times.
                return;
            }
            std::this_thread::yield();
        }
    }
}

}  // namespace

// Takes a fresh j, since no counter is reset here, with at most 64 items, the size of its arrays.
std::string run_jobs(Jobs& j, Release release) {
    const unsigned count = release == Release::keeps_count_opens_with_count ? static_cast<unsigned>(j.items) : 0;
    GOMP_parallel(jobs_region, &j, count, 0);
    std::string bad;
    if (j.timed_out.load() != 0) bad += " " + std::to_string(j.timed_out.load()) + " jobs waited in vain;";
    for (int i = 0; i < j.items; ++i)
        if (j.ran[i].load() != 1) bad += " job " + std::to_string(i) + " ran " + std::to_string(j.ran[i].load()) + " times;";
    std::vector<int> owners;
    owners.reserve(static_cast<std::size_t>(j.items));
    for (int i = 0; i < j.items; ++i) owners.push_back(j.thread_of[i].load());
    // Sorting puts equal member numbers side by side: 0, 2, 0 becomes 0, 0, 2. A job that never
    // ran still holds 0 and counts as member 0's.
    std::sort(owners.begin(), owners.end());
    if (std::adjacent_find(owners.begin(), owners.end()) != owners.end()) bad += " two jobs on one member;";
    return bad;
}

std::string library_call(Release release, std::chrono::milliseconds timeout) {
    Jobs j;
    j.timeout = timeout;
    j.items = release == Release::forwards_counts_by_nthreads ? omp_get_max_threads() : g_told;
    // A region opened inside another runs alone, so more than one job would wait in vain.
    if (omp_in_parallel()) j.items = 1;
    return run_jobs(j, release);
}

std::string asking_library_call(Release release, std::chrono::milliseconds timeout,
                                const std::function<void()>& between, int* items) {
    Jobs j;
    j.timeout = timeout;
    // Told 4 while OpenMP offers 2 gives 2 jobs; when the count is explicit, it gives 4.
    j.items = g_explicit ? std::max(g_told, 1) : std::min(omp_get_max_threads(), std::max(g_told, 1));
    if (release == Release::forwards_counts_by_nthreads) omp_set_num_threads(j.items);
    between();
    if (items) *items = j.items;
    return run_jobs(j, release);
}

}  // namespace library_emulation
