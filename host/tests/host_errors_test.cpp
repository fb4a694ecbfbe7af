// Every host allocation a plug-in makes in a successful call, made to fail
// in turn: the call ends with the host's error, no output is left, and what
// the call held of the host's (its arrays, its mxCalloc scratch) goes back
// to the host with the failed call. The program also runs with the
// host's errors leaving by jump (errors_leave_by_jump), where a gateway that
// holds a standard container across one of these allocations loses it.
#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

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

}  // namespace
