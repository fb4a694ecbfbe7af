/*
 * Calls the listSubsets and listMultisets plug-ins through a simulated MATLAB host and checks what
 * comes back. Successful calls are compared with matrices from plain recursion, while failing
 * calls are held as table rows of a callable, an identifier suffix and a message, so that both
 * plug-ins can run the shared ones. The limit and memory tests change settings of the host and put
 * them back at the end, since those settings outlive a single call.
 */
#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;
using standin::CallResult;
using standin::Outcome;
using standin::Plugin;
using testing_gateway::expectFailure;

const Plugin& subsetsPlugin() { return testing_gateway::plugin("listSubsets"); }
const Plugin& multisetsPlugin() { return testing_gateway::plugin("listMultisets"); }

// Both sizes go in as double scalars, so fractions, NaN, infinities and values above 2^32 can be
// passed as they are.
CallResult callWith(const Plugin& p, double n, double k, int nlhs = 1) {
    return p.call(nlhs, args(scalar(n), scalar(k)));
}

// Plain recursive transcriptions: every k-subset (or k-multiset) of
// 0 ... n-1 in lexicographic order, column after column.
void subsets(unsigned n, unsigned k, unsigned from, std::vector<double>& prefix, std::vector<double>& out) {
    // A full prefix is one finished column. Appending it to the flat vector gives MATLAB's
    // column-major layout directly.
    if (prefix.size() == k) {
        out.insert(out.end(), prefix.begin(), prefix.end());
        return;
    }
    for (unsigned x = from; x < n; ++x) {
        prefix.push_back(x);
        // Starting the next level at x + 1 keeps the values strictly increasing. Branches that run
        // out of values before reaching k entries add nothing.
        subsets(n, k, x + 1, prefix, out);
        prefix.pop_back();
    }
}
void multisets(unsigned n, unsigned k, unsigned from, std::vector<double>& prefix, std::vector<double>& out) {
    if (prefix.size() == k) {
        out.insert(out.end(), prefix.begin(), prefix.end());
        return;
    }
    for (unsigned x = from; x < n; ++x) {
        prefix.push_back(x);
        // Passing x instead of x + 1 lets a value repeat while the sequence stays non-decreasing.
        multisets(n, k, x, prefix, out);
        prefix.pop_back();
    }
}
// Returns k values per column, joined end to end: expected(false, 3, 2) is {0,1, 0,2, 1,2}.
std::vector<double> expected(bool repetition, unsigned n, unsigned k) {
    std::vector<double> prefix, out;
    (repetition ? multisets : subsets)(n, k, 0, prefix, out);
    return out;
}

void expectMatrix(const CallResult& r, std::uint64_t rows, std::uint64_t cols, const std::vector<double>& v) {
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the checks below
    // from reading an output that does not exist.
    ASSERT_TRUE(r.ok()) << r.identifier << " " << r.message;
    const mxArray* c = r.out(0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(mxIsDouble(c));
    EXPECT_FALSE(mxIsComplex(c));
    EXPECT_FALSE(mxIsSparse(c));
    EXPECT_EQ(dims(c), (std::vector<mwSize>{rows, cols}));
    EXPECT_EQ(values(c), v);
    // Both stray counts must be zero after a successful call as well, so a result with the right
    // values can still fail here.
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);
}

TEST(ListSubsets, ColumnsAreTheSubsetsInLexicographicOrder) {
    expectMatrix(callWith(subsetsPlugin(), 4, 2), 2, 6, {0, 1, 0, 2, 0, 3, 1, 2, 1, 3, 2, 3});
    // Fractions are cut off, not rounded: 4.9 and 2.2 act as 4 and 2 and give the matrix of the
    // line above.
    expectMatrix(callWith(subsetsPlugin(), 4.9, 2.2), 2, 6, {0, 1, 0, 2, 0, 3, 1, 2, 1, 3, 2, 3});
    expectMatrix(callWith(subsetsPlugin(), 3, 3), 3, 1, {0, 1, 2});
    expectMatrix(callWith(subsetsPlugin(), 1, 1), 1, 1, {0});
    expectMatrix(callWith(subsetsPlugin(), 5, 1), 1, 5, {0, 1, 2, 3, 4});
    std::vector<double> iota(67);
    for (int i = 0; i < 67; ++i) iota[i] = i;
    // The largest k = n that still works: 68 and 68 is expected to overflow in choose, although
    // the result would also be a single column.
    expectMatrix(callWith(subsetsPlugin(), 67, 67), 67, 1, iota);
    // The counts are written out by hand, so the column count is checked apart from both the
    // recursion and choose; for 6 and 3 it is 6 * 5 * 4 / 6 = 20.
    struct Case {
        unsigned n, k, count;
    } cases[] = {{6, 3, 20}, {9, 4, 126}, {12, 6, 924}, {20, 2, 190}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.k);
        expectMatrix(callWith(subsetsPlugin(), c.n, c.k), c.k, c.count, expected(false, c.n, c.k));
    }
}

TEST(ListMultisets, ColumnsAreTheMultisetsInLexicographicOrder) {
    expectMatrix(callWith(multisetsPlugin(), 3, 2), 2, 6, {0, 0, 0, 1, 0, 2, 1, 1, 1, 2, 2, 2});
    // With repetition k may exceed n: two values in three places give choose(4, 3) = 4 columns.
    expectMatrix(callWith(multisetsPlugin(), 2, 3), 3, 4, {0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1});
    expectMatrix(callWith(multisetsPlugin(), 1, 4), 4, 1, {0, 0, 0, 0});
    expectMatrix(callWith(multisetsPlugin(), 4, 1), 1, 4, {0, 1, 2, 3});
    // No multiset can be drawn from zero values, yet the call succeeds and the empty matrix keeps
    // its k rows.
    expectMatrix(callWith(multisetsPlugin(), 0, 3), 3, 0, {});
    expectMatrix(callWith(multisetsPlugin(), 0, 1), 1, 0, {});
    expectMatrix(callWith(multisetsPlugin(), 3.7, 2.9), 2, 6, {0, 0, 0, 1, 0, 2, 1, 1, 1, 2, 2, 2});
    // The counts are choose(n + k - 1, k): choose(7, 3) = 35, choose(9, 7) = 36 and choose(13, 4)
    // = 715.
    struct Case {
        unsigned n, k, count;
    } cases[] = {{5, 3, 35}, {3, 7, 36}, {10, 4, 715}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.k);
        expectMatrix(callWith(multisetsPlugin(), c.n, c.k), c.k, c.count, expected(true, c.n, c.k));
    }
}

TEST(CombinationsGateway, OutputSlotsFollowTheRequestedCount) {
    for (const Plugin* p : {&subsetsPlugin(), &multisetsPlugin()}) {
        // With no output requested the first slot is still filled.
        CallResult none = callWith(*p, 3, 2, 0);
        ASSERT_TRUE(none.ok());
        ASSERT_EQ(none.outputs.size(), 1u);
        EXPECT_NE(none.out(0), nullptr);
        CallResult two = callWith(*p, 3, 2, 2);
        ASSERT_TRUE(two.ok());
        ASSERT_EQ(two.outputs.size(), 2u);
        EXPECT_NE(two.out(0), nullptr);
        // Two outputs are accepted, but only the first is filled; the second slot stays null.
        EXPECT_EQ(two.out(1), nullptr);
    }
}

// Powers of two are exact in a double, so these bounds carry no rounding.
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo64 = 18446744073709551616.0;
const double kNaN = std::nan("");
const double kInf = INFINITY;

// One failing call: its inputs, the reason after "MATLAB:<name>:" and the message.
struct Failure {
    // The plug-in is a parameter of the callable, so one row can run against either of them.
    std::function<CallResult(const Plugin&)> call;
    std::string reason, message;
};

Failure onScalars(double n, double k, const char* reason, const char* message) {
    // Captures n and k by value, because the callable runs long after this function has returned.
    return {[=](const Plugin& p) { return callWith(p, n, k); }, reason, message};
}

const char* const kCount = "Two input arguments required.";
const char* const kOutputs = "Too many output arguments.";
const char* const kClass = "Input argument must be of type double.";
const char* const kScalar = "Input arguments must be scalar.";
const char* const kPositive = "Second argument must be a positive integer.";
const char* const kSmaller = "Second argument must be smaller than first argument.";
const char* const kTooLarge = "Input arguments must be smaller than 2^32.";

// Checks both plug-ins make in the same order, each after the ones before it
// have passed.
std::vector<Failure> sharedFailures() {
    // Several rows break two rules at once to fix the order: three outputs with three inputs must
    // report the input count, and a non-scalar next to an int32 must report the class. Four
    // different messages share the identifier inputNotDouble, so the message has to be compared as
    // well.
    return {
        {[](const Plugin& p) { return p.call(3, args(scalar(4), scalar(2), scalar(1))); }, "invalidNumInputs", kCount},
        {[](const Plugin& p) { return p.call(1, args(scalar(4))); }, "invalidNumInputs", kCount},
        {[](const Plugin& p) { return p.call(1, {}); }, "invalidNumInputs", kCount},
        {[](const Plugin& p) { return p.call(3, args(scalar(4), str("a"))); }, "maxlhs", kOutputs},
        {[](const Plugin& p) { return p.call(1, args(full(1, 2), int32(1, 1, {2}))); }, "inputNotDouble", kClass},
        {[](const Plugin& p) { return p.call(1, args(int32(1, 1, {4}), scalar(2))); }, "inputNotDouble", kClass},
        {[](const Plugin& p) { return p.call(1, args(scalar(4), logical(1, 1, {true}))); }, "inputNotDouble", kClass},
        {[](const Plugin& p) { return p.call(1, args(full(1, 2, {4, 4}), scalar(2))); }, "inputNotDouble", kScalar},
        {[](const Plugin& p) { return p.call(1, args(scalar(4), full(2, 1, {2, 2}))); }, "inputNotDouble", kScalar},
        {[](const Plugin& p) { return p.call(1, args(scalar(4), empty())); }, "inputNotDouble", kScalar},
        {[](const Plugin& p) { return p.call(1, args(ndArray({1, 1, 2}, {4, 4}), scalar(2))); }, "inputNotDouble", kScalar},
        // +Inf and 2^64 have no unsigned 64-bit value: refused before k is looked at.
        onScalars(kInf, 0, "inputTooLarge", kTooLarge),
        onScalars(3, kInf, "inputTooLarge", kTooLarge),
        onScalars(kTwo64, 1, "inputTooLarge", kTooLarge),
        // k truncates to 0; NaN and negatives convert to 0.
        onScalars(0, 0, "inputNotDouble", kPositive),
        onScalars(5, 0.9, "inputNotDouble", kPositive),
        onScalars(5, kNaN, "inputNotDouble", kPositive),
        onScalars(5, -3, "inputNotDouble", kPositive),
        onScalars(kTwo32 * 4, 0, "inputNotDouble", kPositive),
        // Sizes whose count fits but that the 32-bit enumerators cannot step.
        onScalars(kTwo32, 1, "inputTooLarge", kTooLarge),
        onScalars(kTwo64 - 2048, 1, "inputTooLarge", kTooLarge),
    };
}

void expectFailures(const char* name, const Plugin& p, const std::vector<Failure>& failures) {
    for (std::size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << name << " failure case " << i << ": " << failures[i].message);
        // The plug-in's name is part of the identifier, for example MATLAB:listSubsets:maxlhs, so
        // the shared rows store only the last part.
        expectFailure(failures[i].call(p), Outcome::hostError, "MATLAB:" + std::string(name) + ":" + failures[i].reason,
                      failures[i].message);
    }
}

TEST(ListSubsets, ChecksInOrderWithIdentifierAndMessage) {
    std::vector<Failure> failures = sharedFailures();
    // Only listSubsets needs k to be at most n, so these rows are not shared. NaN and -Inf as n
    // convert to 0 and are then below k.
    failures.push_back(onScalars(2, 3, "inputNotDouble", kSmaller));
    failures.push_back(onScalars(0, 1, "inputNotDouble", kSmaller));
    failures.push_back(onScalars(kNaN, 2, "inputNotDouble", kSmaller));
    failures.push_back(onScalars(-kInf, 1, "inputNotDouble", kSmaller));
    expectFailures("listSubsets", subsetsPlugin(), failures);
}

TEST(ListMultisets, ChecksInOrderWithIdentifierAndMessage) {
    std::vector<Failure> failures = sharedFailures();
    // n + k - 1 reaches 2^64.
    failures.push_back(onScalars(kTwo64 - 2048, 4096, "inputTooLarge", kTooLarge));
    // 2^64 - 2048 is the largest double below 2^64. Adding 2049 - 1 gives exactly 2^64, so this is
    // the smallest k that reaches it.
    failures.push_back(onScalars(kTwo64 - 2048, 2049, "inputTooLarge", kTooLarge));
    // n = 0 needs no enumeration, but k must still fit the enumerator.
    failures.push_back(onScalars(0, kTwo32, "inputTooLarge", kTooLarge));
    expectFailures("listMultisets", multisetsPlugin(), failures);
}

TEST(CombinationsGateway, OverflowInChooseLeavesTheEntryAsAnException) {
    const char* const what = "overflow in choose";
    // binom(68, 68) is just 1, yet overflow is expected: a small final count does not mean that
    // choose accepts the sizes.
    expectFailure(callWith(subsetsPlugin(), 68, 68), Outcome::exception, "", what);
    expectFailure(callWith(subsetsPlugin(), 68, 31), Outcome::exception, "", what);
    // Here n + k - 1 = 68, so the count is binom(68, 34), about 2.8e19 and above 2^64.
    expectFailure(callWith(multisetsPlugin(), 35, 34), Outcome::exception, "", what);
    // choose runs before the 32-bit limit is checked.
    expectFailure(callWith(subsetsPlugin(), kTwo32 * 4, kTwo32 * 2), Outcome::exception, "", what);
    expectFailure(callWith(multisetsPlugin(), 1, 68), Outcome::exception, "", what);
}

// Counts that fit in 64 bits but whose k-by-count output does not: the host
// refuses to create it and nothing is written (the memory guard, which would
// refuse them first, is told that memory is plentiful).
TEST(CombinationsGateway, OutputsTheHostCannotCreateAreHostErrors) {
    // The limit is kept so that it can be put back below; otherwise the 2^30 set here would stay
    // in force for later tests.
    const std::size_t limit = standin::allocationLimit();
    standin::setAllocationLimit(std::size_t{1} << 30);
    standin::setAvailableMemory(UINT64_MAX);
    // binom(4e6, 3) > 2^63: 3 * count * 8 bytes overflows 64 bits.
    expectFailure(callWith(subsetsPlugin(), 4e6, 3), Outcome::hostError, "MATLAB:array:SizeLimitExceeded",
                  "Requested array exceeds the maximum possible variable size.");
    // With repetition the count is binom(4e6 + 2, 3), about 1.07e19: it fits in 64 bits, but 24
    // times as many bytes do not.
    expectFailure(callWith(multisetsPlugin(), 4e6, 3), Outcome::hostError, "MATLAB:array:SizeLimitExceeded",
                  "Requested array exceeds the maximum possible variable size.");
    // 2^32 - 1 doubles take just under 2^35 bytes. That size can be expressed but is above the
    // 2^30 limit, so the error is lack of memory and not the size limit.
    expectFailure(callWith(subsetsPlugin(), kTwo32 - 1, 1), Outcome::hostError, "MATLAB:nomem", "Out of memory.");
    // The count is about 2^60 / 6 and each column takes 24 bytes, about 2^62 bytes in all: still a
    // valid 64-bit size.
    expectFailure(callWith(multisetsPlugin(), 1 << 20, 3), Outcome::hostError, "MATLAB:nomem", "Out of memory.");
    standin::setAllocationLimit(limit);
    standin::useMachineMemory();
}

// The memory guard: an output (and the enumerator's k values) that cannot fit
// in the available memory is refused before anything is created; one that
// fits runs.
TEST(CombinationsGateway, MemoryGuardRefusesWhatCannotFit) {
    struct Case {
        const Plugin& plugin;
        const char* name;
        double n, k;
        std::uint64_t bytes;  // k * count * 8 + k * 4
        const char* needs;
    } cases[] = {
        {subsetsPlugin(), "listSubsets", 2147483648.0, 1, 17179869188u, "17.2 GB"},
        {multisetsPlugin(), "listMultisets", 2147483648.0, 1, 17179869188u, "17.2 GB"},
        {subsetsPlugin(), "listSubsets", 1000, 2, 2 * 499500 * 8 + 8, "8.0 MB"},
        {multisetsPlugin(), "listMultisets", 1000, 2, 2 * 500500 * 8 + 8, "8.0 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.n << " " << c.k);
        // Sizes in the message are decimal: 1500000000 bytes read as 1.5 GB and 17179869188 as
        // 17.2 GB. Only the two cases above this amount are expected to fail at this point.
        standin::setAvailableMemory(1500000000);
        if (c.bytes > 1500000000)
            expectFailure(callWith(c.plugin, c.n, c.k), Outcome::hostError,
                      std::string("MATLAB:") + c.name + ":outOfMemory",
                      std::string("The call needs ") + c.needs +
                          " of memory but only 1.5 GB is available." );
        // Skips the 17 GB cases, because the exact-fit check below would really create the output.
        if (c.bytes > 100000000) continue;
        // Pins the boundary to the byte: one byte less than needed is refused, while exactly the
        // needed amount runs. For 1000 and 2 without repetition that is 7992008 bytes.
        standin::setAvailableMemory(c.bytes - 1);
        EXPECT_EQ(callWith(c.plugin, c.n, c.k).identifier, std::string("MATLAB:") + c.name + ":outOfMemory");
        standin::setAvailableMemory(c.bytes);
        const CallResult r = callWith(c.plugin, c.n, c.k);
        EXPECT_TRUE(r.ok()) << r.message;
    }
    // Ends the simulated memory figure, which would otherwise still apply to later tests.
    standin::useMachineMemory();
}

}  // namespace
