/*
 * Calls the commonFactors plug-in through its gateway, covering refusals, results, empty shapes
 * and the memory guard. Successful calls go through one helper that checks the form of the output
 * and hands back its values, so those tests compare plain vectors. Refused calls are matched on
 * both identifier and message. The memory test changes a limit that holds from call to call and
 * lifts it again at the end.
 */
#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;
using standin::CallResult;
using standin::Outcome;

const standin::Plugin& plugin() { return testing_gateway::plugin("commonFactors"); }

// The row of a successful call, after checking the output's form.
std::vector<double> factors(const mxArray* s, int nlhs = 1) {
    CallResult r = plugin().call(nlhs, {s});
    EXPECT_TRUE(r.ok()) << r.message;
    // The expectation above records a failure but does not stop, so this return keeps the checks
    // below from reading the output of a refused call.
    if (!r.ok()) return {};
    const mxArray* out = r.out(0);
    EXPECT_NE(out, nullptr);
    if (!out) return {};
    EXPECT_TRUE(mxIsDouble(out) && !mxIsSparse(out) && mxGetPi(out) == nullptr);
    EXPECT_EQ(dims(out), (std::vector<mwSize>{1, mxGetN(s)}));
    // The gateway accepts two outputs but creates only the first, so with nlhs = 2 the second slot
    // must stay null.
    for (std::size_t k = 1; k < r.outputs.size(); ++k) EXPECT_EQ(r.out(k), nullptr) << "slot " << k;
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);
    return values(out);
}

TEST(CommonFactorsGateway, RefusesBadCallsInOrder) {
    Array good = sparse(3, 3, {{0, 0, 12}});
    Array logicalSparse = sparseLogical(3, 3, {{0, 0}});
    Array intFull = int32(2, 2, {1, 2, 3, 4});
    Array fullDouble = full(2, 2, {12, 18, 0, 7});
    Array nd = ndArray({2, 2, 2});
    Array complexSparse = sparse(3, 3, {{0, 0, 12}}, true);
    mxGetPi(complexSparse.get())[0] = 1;
    // The gateway looks at whether imaginary storage exists, not at what it holds, so this array
    // is refused as well.
    Array zeroImag = sparse(3, 3, {{0, 0, 12}}, true);  // complex storage, imaginary parts 0
    Array complexFullIn = complexFull(1, 1, {12}, {1});
    struct Case {
        const char* name;
        int nlhs;
        std::vector<const mxArray*> in;
        const char* identifier;
        const char* message;
    };
    // Cases with two faults fix the order of the checks: input count, output count, class,
    // sparsity, then realness. The 3-D array is full, so it fails on sparsity before its
    // dimensions are looked at.
    const std::vector<Case> cases = {
        {"no input", 1, {}, "MATLAB:factorScan:invalidNumInputs", "One input argument required."},
        {"two inputs, three outputs", 3, {good.get(), good.get()}, "MATLAB:factorScan:invalidNumInputs",
         "One input argument required."},
        {"three outputs", 3, {good.get()}, "MATLAB:factorScan:maxlhs", "Too many output arguments."},
        {"three outputs, full input", 3, {fullDouble.get()}, "MATLAB:factorScan:maxlhs",
         "Too many output arguments."},
        {"sparse logical", 1, {logicalSparse.get()}, "MATLAB:factorScan:inputNotDouble",
         "Input argument must be of type double."},
        {"full int32", 1, {intFull.get()}, "MATLAB:factorScan:inputNotDouble",
         "Input argument must be of type double."},
        {"full double", 1, {fullDouble.get()}, "MATLAB:factorScan:inputNotSparse",
         "Input argument must be of format sparse."},
        {"3-D double", 1, {nd.get()}, "MATLAB:factorScan:inputNotSparse",
         "Input argument must be of format sparse."},
        {"complex full", 1, {complexFullIn.get()}, "MATLAB:factorScan:inputNotSparse",
         "Input argument must be of format sparse."},
        {"complex sparse", 1, {complexSparse.get()}, "MATLAB:factorScan:inputNotReal",
         "Input argument must be real."},
        {"complex sparse with zero imaginary parts", 2, {zeroImag.get()}, "MATLAB:factorScan:inputNotReal",
         "Input argument must be real."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_gateway::expectRefused(plugin().call(c.nlhs, c.in), c.identifier, c.message);
    }
}

TEST(CommonFactorsGateway, OneDivisorPerColumn) {
    Array s = sparse(3, 3, {{0, 0, 12}, {1, 0, 18}, {2, 2, 7}});
    // With nlhs = 0 the gateway still creates its first output, so the same row is expected.
    // Column 0 goes from 12 to gcd(18, 12) = 6, and column 1 stores nothing and gives 1.
    for (int nlhs : {0, 1, 2}) {
        SCOPED_TRACE(nlhs);
        EXPECT_EQ(factors(s.get(), nlhs), (std::vector<double>{6, 1, 7}));
    }
    // Stored zeros, fractions, signs, and the values without a defined
    // truncation: NaN takes no part, the rest saturate.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Entries are row, column, value. Column 1 truncates to 2 and 4, giving 2; column 3 drops the
    // NaN and reduces 10 and 15 to 5; column 4 takes -2147483648 % -1 and stays at -1; column 5
    // saturates 3e9 to 2147483647.
    Array mixed = sparse(5, 6, {{0, 0, 9}, {2, 0, 0}, {4, 0, 6},
                                {1, 1, 2.9}, {3, 1, 4.2},
                                {0, 2, 4}, {1, 2, -6},
                                {0, 3, nan}, {1, 3, 10}, {2, 3, 15},
                                {0, 4, -1}, {1, 4, -inf},
                                {0, 5, 3e9}});
    EXPECT_EQ(factors(mixed.get()), (std::vector<double>{3, 2, -2, 5, -1, 2147483647}));
}

TEST(CommonFactorsGateway, NoColumnsGiveOneByZero) {
    for (auto [m, n] : {std::pair<mwSize, mwSize>{3, 0}, {0, 0}}) {
        Array s = sparse(m, n, {});
        EXPECT_TRUE(factors(s.get()).empty());
    }
    // No rows is not the same as no columns: each of the four empty columns still yields its 1.
    Array rowsOnly = sparse(0, 4, {});
    EXPECT_EQ(factors(rowsOnly.get()), (std::vector<double>{1, 1, 1, 1}));
}

// The memory guard counts the output, 8 bytes per column, however little
// the input stores; a 1-by-0 output needs nothing.
TEST(CommonFactorsGateway, MemoryGuardCountsTheOutput) {
    Array wide = sparse(2, 100, {{0, 7, 12}, {1, 7, 18}});
    // The 100 columns need 800 bytes. One byte less is refused and exactly 800 is accepted, which
    // pins the guard's boundary from both sides.
    standin::setAvailableMemory(799);
    testing_gateway::expectRefused(plugin().call(1, {wide.get()}), "MATLAB:commonFactors:outOfMemory",
                                   "The call needs 800 bytes of memory but only 799 bytes is available.");
    standin::setAvailableMemory(800);
    std::vector<double> g = factors(wide.get());
    // Fatal on a wrong size, because the next line indexes element 7.
    ASSERT_EQ(g.size(), 100u);
    EXPECT_EQ(g[7], 6);
    standin::setAvailableMemory(0);
    Array none = sparse(3, 0, {});
    EXPECT_TRUE(factors(none.get()).empty());
    // Ends the zero limit set above, so that it does not reach calls made later in the same
    // process.
    standin::useMachineMemory();
}

}  // namespace
