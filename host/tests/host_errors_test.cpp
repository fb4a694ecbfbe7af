// Every host allocation a plug-in makes in a successful call, made to fail
// in turn: the call ends with the host's error, no output is left, and what
// the call held of the host's (its arrays, its mxCalloc scratch) goes back
// to the host with the failed call. The program also runs with the
// host's errors leaving by jump (errors_leave_by_jump), where a gateway that
// holds a standard container across one of these allocations loses it.
// And the memory guard of each plug-in whose call takes all it needs from
// the host counts exactly what the call takes: it runs with that much
// available and is refused with a byte less.
#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;
using standin::CallResult;
using standin::Outcome;

struct Call {
    const char* name;
    int nlhs;
    std::vector<const mxArray*> in;
};

TEST(HostErrors, EveryAllocationOfEveryPluginMayFail) {
    Array caps = sparse(3, 3, {{0, 1, 3}, {0, 2, 1}, {1, 2, 2}}), one = scalar(1), three = scalar(3);
    Array four = scalar(4), two = scalar(2), zero = scalar(0);
    Array b = column({1, 2, 3, 4}), w = column({1, 1, 1, 1}), groups = column({0, 2, 4});
    Array A = full(3, 3, {2, 1, 0, 1, 2, 1, 0, 1, 2});
    Array byIndex = record({{"range", scalar(3)}, {"abstol", scalar(0)}});
    Array packed = full(2, 4, {2, 1, 1, 2, 3, 0, 0, 5}), sizes = row({2, 2});
    Array S = sparse(3, 3, {{0, 0, 12}, {1, 0, 18}, {2, 2, 7}});
    const std::vector<Call> calls = {
        {"flowPartition",   2, {caps.get(), one.get(), three.get()}},
        {"listSubsets",     1, {four.get(), two.get()}},
        {"listMultisets",   1, {three.get(), two.get()}},
        {"groupIsoFit",     2, {b.get(), w.get(), groups.get()}},
        {"groupIsoFit",     1, {b.get()}},
        {"fullSpectrum",    2, {A.get()}},
        {"fullSpectrum",    1, {A.get(), zero.get()}},
        {"selectSpectrum",  3, {A.get(), one.get(), two.get(), byIndex.get()}},
        {"selectSpectrum",  1, {A.get(), one.get(), two.get(), byIndex.get()}},
        {"blockSpectrum",   2, {packed.get(), sizes.get()}},
        {"blockSpectrum",   1, {packed.get(), sizes.get(), zero.get()}},
        {"matrixMagnitude", 1, {A.get()}},
        {"commonFactors",   1, {S.get()}},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.nlhs) + " outputs");
        const standin::Plugin& p = testing_gateway::plugin(c.name);
        bool succeeded = false;
        for (std::size_t n = 1; n <= 64 && !succeeded; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            const std::size_t arrays = standin::liveArrays(), blocks = standin::liveBlocks();
            standin::failAllocation(n);
            CallResult r = p.call(c.nlhs, c.in);
            standin::failAllocation(0);
            if (r.ok()) {
                succeeded = true;
                EXPECT_GT(n, 1u) << "the call allocated nothing from the host";
                continue;
            }
            EXPECT_EQ(r.outcome, Outcome::hostError) << r.message;
            EXPECT_EQ(r.identifier, "MATLAB:nomem");
            EXPECT_EQ(r.message, "Out of memory.");
            EXPECT_TRUE(r.outputs.empty());
            EXPECT_EQ(r.strayArrays, 0u);
            EXPECT_EQ(standin::liveArrays(), arrays);
            EXPECT_EQ(standin::liveBlocks(), blocks);
        }
        EXPECT_TRUE(succeeded) << "still failing after 64 allocations";
    }
}

// The stand-in counts the most bytes of array data and mxCalloc blocks a
// call holds at once; for these calls that is all they take, and the guard
// must count it to the byte (in the stand-in each output once). blockSpectrum
// runs with one and with three workers forced, each with its workspaces.
TEST(HostErrors, GuardsCountWhatTheCallTakesFromTheHost) {
    Array A = full(3, 3, {2, 1, 0, 1, 2, 1, 0, 1, 2}), one = scalar(1), two = scalar(2), zero = scalar(0);
    Array byIndex = record({{"range", scalar(3)}, {"abstol", scalar(0)}});
    Array byValue = record({{"range", scalar(2)}, {"abstol", scalar(0)}});
    std::vector<double> big(std::size_t{40} * 40, 0.5);
    for (std::size_t i = 0; i < 40; ++i) big[i * 41] = static_cast<double>(i);
    Array B = full(40, 40, big), sizes40 = row({40}), many = full(1, 4 * 9 + 16 * 4, {}),
          manySizes = row({3, 3, 3, 3, 4, 4, 4, 4});
    Array S = sparse(5, 300, {{0, 0, 12}, {1, 0, 18}, {2, 299, 7}});
    const std::vector<Call> calls = {
        {"fullSpectrum",   2, {A.get()}},
        {"fullSpectrum",   1, {B.get()}},
        {"fullSpectrum",   2, {B.get(), zero.get()}},
        {"selectSpectrum", 3, {B.get(), one.get(), two.get(), byIndex.get()}},
        {"selectSpectrum", 1, {B.get(), one.get(), two.get(), byValue.get()}},
        {"blockSpectrum",  2, {B.get(), sizes40.get()}},
        {"blockSpectrum",  1, {B.get(), sizes40.get(), zero.get()}},
        {"blockSpectrum",  2, {many.get(), manySizes.get()}},
        {"blockSpectrum",  2, {many.get(), manySizes.get(), zero.get()}},
        {"commonFactors",  1, {S.get()}},
    };
    for (const char* workers : {"1", "3"}) {
#if defined(_WIN32)
        _putenv_s("MEXTOOLBOX_LAPACK_THREADS", workers);
#else
        setenv("MEXTOOLBOX_LAPACK_THREADS", workers, 1);
#endif
        for (const Call& c : calls) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.nlhs) + " outputs, " + workers +
                         " forced");
            const standin::Plugin& p = testing_gateway::plugin(c.name);
            standin::useMachineMemory();
            const CallResult free = p.call(c.nlhs, c.in);
            ASSERT_TRUE(free.ok()) << free.message;
            ASSERT_GT(free.peakBytes, 0u);
            standin::setAvailableMemory(free.peakBytes);
            const CallResult fits = p.call(c.nlhs, c.in);
            EXPECT_TRUE(fits.ok()) << fits.message;
            EXPECT_EQ(fits.peakBytes, free.peakBytes);
            standin::setAvailableMemory(free.peakBytes - 1);
            const CallResult refused = p.call(c.nlhs, c.in);
            EXPECT_EQ(refused.identifier, std::string("MATLAB:") + c.name + ":outOfMemory") << refused.message;
            EXPECT_EQ(refused.peakBytes, 0u);
        }
    }
    standin::useMachineMemory();
#if defined(_WIN32)
    _putenv_s("MEXTOOLBOX_LAPACK_THREADS", "");
#else
    unsetenv("MEXTOOLBOX_LAPACK_THREADS");
#endif
}

}  // namespace
