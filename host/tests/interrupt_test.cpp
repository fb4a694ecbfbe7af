// Ctrl-C during a long call, through the stand-in host's simulated interrupt:
// every plug-in with a long loop, on an input big enough that the loop asks
// the host several times, stopped at its first, a middle and its last look.
// An interrupted call leaves no output or array behind, only the allocator
// blocks the host reclaims after any error, and the same call then runs to
// its end.
#include "arrays.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#  define INTERRUPT_TEST_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define INTERRUPT_TEST_ASAN 1
#  endif
#endif
#if defined(INTERRUPT_TEST_ASAN)
// The sanitizer's count of the heap (compiler-rt's allocator_interface.h,
// which g++ does not install; libasan defines it alike).
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#  include <malloc.h>
#endif

namespace {

using namespace testing_arrays;

// flowPartition converts a large matrix on as many threads as the machine's
// idle cores allow, and only the calling thread's share looks at the
// interrupt, so the looks of a call follow the load. A forced count keeps
// them the same from call to call (and runs the conversion's helpers).
const bool kFlowThreadsFixed = [] {
#if defined(_WIN32)
    return _putenv_s("MEXTOOLBOX_FLOW_THREADS", "4") == 0;
#else
    return setenv("MEXTOOLBOX_FLOW_THREADS", "4", 1) == 0;
#endif
}();

// A w-by-h 4-connected grid with arcs both ways between neighbours, s = node
// 1 and t = node w*h. With `terminals`, s has an arc to and t one from every
// node (a segmentation graph: the whole-number engine's case).
Array grid(std::uint64_t w, std::uint64_t h, bool whole, bool terminals) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> cap(1, 100);
    const std::uint64_t n = w * h;
    auto value = [&] { return whole ? double(cap(rng)) : cap(rng) / 7.0; };
    std::vector<Entry> e;
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::uint64_t v = y * w + x;
            if (x + 1 < w) {
                e.push_back({v, v + 1, value()});
                e.push_back({v + 1, v, value()});
            }
            if (y + 1 < h) {
                e.push_back({v, v + w, value()});
                e.push_back({v + w, v, value()});
            }
            if (terminals && v != 0 && v != n - 1) {
                e.push_back({0, v, value()});
                e.push_back({v, n - 1, value()});
            }
        }
    return sparse(n, n, e);
}

Array ramp(std::uint64_t n) {
    Array a(mxCreateDoubleMatrix(n, 1, mxREAL));
    double* p = mxGetPr(a.get());
    for (std::uint64_t i = 0; i < n; ++i) p[i] = double(i % 1000);  // many pools
    return a;
}

// rows-by-1 sparse with every value stored.
Array tallSparse(std::uint64_t rows) {
    Array a(mxCreateSparse(rows, 1, rows, mxREAL));
    mwIndex* ir = mxGetIr(a.get());
    double* pr = mxGetPr(a.get());
    mxGetJc(a.get())[1] = rows;
    for (std::uint64_t r = 0; r < rows; ++r) {
        ir[r] = r;
        pr[r] = double(6 * (r % 7 + 1));
    }
    return a;
}

struct interrupt_case {
    const char* name;
    const char* plugin;
    int nlhs;
    std::function<std::vector<Array>()> args;
    // mxCalloc blocks the gateway holds during its kernel: after an error the
    // host reclaims them (groupIsoFit's scratch, freed by the gateway itself
    // only when it returns).
    std::size_t hostScratch = 0;
};

std::vector<Array> list(Array a) {
    std::vector<Array> v;
    v.push_back(std::move(a));
    return v;
}
std::vector<Array> list(Array a, Array b) {
    std::vector<Array> v = list(std::move(a));
    v.push_back(std::move(b));
    return v;
}
std::vector<Array> list(Array a, Array b, Array c) {
    std::vector<Array> v = list(std::move(a), std::move(b));
    v.push_back(std::move(c));
    return v;
}

const std::vector<interrupt_case>& cases() {
    static const std::vector<interrupt_case> all = {
        // Network build, Dinic's phases (breadth-first labels, searches), labelling.
        {"flowPartition, fractional grid (Dinic)", "flowPartition", 2,
         [] { return list(grid(200, 200, false, true), scalar(1), scalar(200 * 200)); }},
        // Census, build, growth and adoption of the search trees, labelling.
        {"flowPartition, segmentation grid (search trees)", "flowPartition", 2,
         [] { return list(grid(300, 300, true, true), scalar(1), scalar(300 * 300)); }},
        // Census, build, discharges, global relabellings and gaps, labelling.
        {"flowPartition, whole-number grid between two corners (push-relabel)", "flowPartition", 2,
         [] { return list(grid(600, 600, true, false), scalar(1), scalar(600 * 600)); }},
        {"listSubsets(26, 7)", "listSubsets", 1, [] { return list(scalar(26), scalar(7)); }},
        {"listMultisets(22, 7)", "listMultisets", 1, [] { return list(scalar(22), scalar(7)); }},
        // Pooling, then expansion. Scratch: the boundaries, the block weights and
        // starts, and the default weights when w is not given.
        {"groupIsoFit, one group", "groupIsoFit", 2, [] { return list(ramp(3000000)); }, 4},
        {"groupIsoFit, 1000 groups", "groupIsoFit", 2,
         [] { return list(ramp(3000000), ramp(3000000), groupBoundaries(3000000, 1000)); }, 3},
        {"matrixMagnitude, one long column", "matrixMagnitude", 1, [] { return list(ramp(4000000)); }},
        {"matrixMagnitude, sparse", "matrixMagnitude", 1, [] { return list(sparseMultiples(400000, 10)); }},
        {"matrixMagnitude, one long sparse column", "matrixMagnitude", 1, [] { return list(tallSparse(4000000)); }},
        {"commonFactors", "commonFactors", 1, [] { return list(sparseMultiples(400000, 5)); }},
        {"commonFactors, one long column", "commonFactors", 1, [] { return list(tallSparse(2000000)); }},
    };
    return all;
}

std::vector<const mxArray*> raw(const std::vector<Array>& a) {
    std::vector<const mxArray*> v;
    v.reserve(a.size());
    for (const Array& x : a) v.push_back(x.get());
    return v;
}

TEST(Interrupt, EveryLongLoopStopsAtTheLookThatSeesIt) {
    ASSERT_TRUE(kFlowThreadsFixed) << "MEXTOOLBOX_FLOW_THREADS could not be set";
    for (const interrupt_case& c : cases()) {
        SCOPED_TRACE(c.name);
        const standin::Plugin plugin(pluginPath(c.plugin));
        const std::vector<Array> args = c.args();
        const std::size_t arrays = standin::liveArrays(), blocks = standin::liveBlocks();

        const standin::CallResult whole = plugin.call(c.nlhs, raw(args));
        ASSERT_TRUE(whole.ok()) << whole.message;
        const std::size_t looks = whole.polls;
        // Big enough that the long loop asks more than once.
        ASSERT_GE(looks, 3u);

        for (std::size_t at : std::set<std::size_t>{1, 2, looks / 2, looks}) {
            SCOPED_TRACE("interrupted at look " + std::to_string(at) + " of " + std::to_string(looks));
            standin::interruptAfterPolls(at);
            const standin::CallResult r = plugin.call(c.nlhs, raw(args));
            EXPECT_EQ(r.outcome, standin::Outcome::interrupted) << r.message;
            EXPECT_EQ(r.identifier, "mexapi:interrupted");
            EXPECT_EQ(r.message, "Operation terminated by user.");
            EXPECT_EQ(r.polls, at);  // it stopped at once
            EXPECT_FALSE(r.exceptionLeftAlive);
            EXPECT_TRUE(r.outputs.empty());
            EXPECT_EQ(r.strayArrays, 0u);
            EXPECT_EQ(r.strayBlocks, c.hostScratch);
            EXPECT_EQ(standin::liveArrays(), arrays + whole.outputs.size());
            EXPECT_EQ(standin::liveBlocks(), blocks);
        }

        // The simulation ends with the call: the next call runs to its end
        // with the same result.
        standin::interruptAfterPolls(looks + 1);
        EXPECT_TRUE(plugin.call(c.nlhs, raw(args)).ok());
        const standin::CallResult again = plugin.call(c.nlhs, raw(args));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.polls, looks);
        ASSERT_EQ(again.outputs.size(), whole.outputs.size());
        for (std::size_t i = 0; i < whole.outputs.size(); ++i) {
            if (mxIsLogical(whole.out(i)))
                EXPECT_EQ(logicals(again.out(i)), logicals(whole.out(i)));
            else
                EXPECT_EQ(values(again.out(i)), values(whole.out(i)));
        }
    }
}

#if !defined(_WIN32)
// Bytes the process's heap holds now (the sanitizer's allocator's count in
// the sanitizer build, glibc's otherwise); false where neither is there.
bool heapInUse(std::size_t& bytes) {
#if defined(INTERRUPT_TEST_ASAN)
    bytes = __sanitizer_get_current_allocated_bytes();
    return true;
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = mallinfo2();
    bytes = m.uordblks + m.hblkhd;
    return true;
#else
    (void)bytes;
    return false;
#endif
}

// MATLAB's errors leave a MEX function by longjmp. The entry raises the
// interrupt's error once the kernel's exception has been caught; raised from
// inside the catch handler, the jump would never end that handler, and each
// interrupted call would leave its exception alive for good. So: many
// interrupted calls of every plug-in that polls, errors leaving by jump,
// stopped at the first and at the second look; not one leaves an exception
// alive, and the heap holds no more after them than before.
TEST(Interrupt, InterruptedCallsThatLeaveByJumpLeaveNothingAlive) {
    constexpr int kCalls = 100;
    constexpr std::size_t kStep = 8192;
    const bool jumped = standin::errorsLeaveByJump();
    standin::errorsLeaveByJump(true);
    ASSERT_EQ(std::current_exception(), nullptr);
    for (const interrupt_case& c : cases()) {
        SCOPED_TRACE(c.name);
        const standin::Plugin plugin(pluginPath(c.plugin));
        const std::vector<Array> args = c.args();
        const std::vector<const mxArray*> in = raw(args);
        auto interrupted = [&](std::size_t at) {
            standin::interruptAfterPolls(at);
            const standin::CallResult r = plugin.call(c.nlhs, in);
            EXPECT_EQ(r.outcome, standin::Outcome::interrupted) << r.message;
            EXPECT_EQ(r.message, "Operation terminated by user.");
            return r.exceptionLeftAlive;
        };
        // The first calls may set up what every later call reuses. Even
        // after them the count was seen to step up once, by 2 to 4.5 KB, in
        // about one run in eight of the flow engines' cases, with valgrind
        // finding every block freed: so a one-time step of up to kStep
        // bytes passes, and a call that keeps an exception (some 150 bytes
        // each, the fault this test is for) exceeds it many times over.
        for (int i = 0; i < 20; ++i) interrupted(1 + i % 2);
        std::size_t before = 0, after = 0;
        ASSERT_TRUE(heapInUse(before)) << "no count of the heap's bytes on this platform";
        int alive = 0;
        for (int i = 0; i < kCalls; ++i) alive += interrupted(1 + i % 2) ? 1 : 0;
        ASSERT_TRUE(heapInUse(after));
        EXPECT_EQ(alive, 0) << "interrupted calls whose error left its exception alive";
        EXPECT_EQ(std::current_exception(), nullptr);
        EXPECT_LE(after, before + kStep) << kCalls << " interrupted calls left " << after - before
                                         << " bytes more on the heap";
    }
    standin::errorsLeaveByJump(jumped);
}
#endif

TEST(Interrupt, CallsWithoutLongLoopsNeverAsk) {
    const standin::Plugin plugin(pluginPath("listSubsets"));
    const Array n = scalar(5), k = scalar(2);
    standin::interruptAfterPolls(1);
    const standin::CallResult r = plugin.call(1, {n.get(), k.get()});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.polls, 0u);
    // Outside a call the host reports no interrupt and counts nothing.
    EXPECT_FALSE(utIsInterruptPending());
}

}  // namespace
