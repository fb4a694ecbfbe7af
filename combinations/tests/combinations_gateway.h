// What the listSubsets and listMultisets gateway tests share: the call on two
// scalars, plain transcriptions of both enumerations, the check of a
// returned matrix, and the checks both gateways make in the same order.
#ifndef COMBINATIONS_TESTS_COMBINATIONS_GATEWAY_H
#define COMBINATIONS_TESTS_COMBINATIONS_GATEWAY_H

#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace combinations_gateway {

using namespace testing_arrays;
using standin::CallResult;
using standin::Outcome;
using standin::Plugin;
using testing_gateway::expectFailure;

inline CallResult callWith(const Plugin& p, double n, double k, int nlhs = 1) {
    return p.call(nlhs, args(scalar(n), scalar(k)));
}

// Plain recursive transcriptions: every k-subset (or k-multiset) of
// 0 ... n-1 in lexicographic order, column after column.
inline void subsets(unsigned n, unsigned k, unsigned from, std::vector<double>& prefix,
                    std::vector<double>& out) {
    if (prefix.size() == k) {
        out.insert(out.end(), prefix.begin(), prefix.end());
        return;
    }
    for (unsigned x = from; x < n; ++x) {
        prefix.push_back(x);
        subsets(n, k, x + 1, prefix, out);
        prefix.pop_back();
    }
}
inline void multisets(unsigned n, unsigned k, unsigned from, std::vector<double>& prefix,
                      std::vector<double>& out) {
    if (prefix.size() == k) {
        out.insert(out.end(), prefix.begin(), prefix.end());
        return;
    }
    for (unsigned x = from; x < n; ++x) {
        prefix.push_back(x);
        multisets(n, k, x, prefix, out);
        prefix.pop_back();
    }
}
inline std::vector<double> expected(bool repetition, unsigned n, unsigned k) {
    std::vector<double> prefix, out;
    (repetition ? multisets : subsets)(n, k, 0, prefix, out);
    return out;
}

inline void expectMatrix(const CallResult& r, std::uint64_t rows, std::uint64_t cols,
                         const std::vector<double>& v) {
    ASSERT_TRUE(r.ok()) << r.identifier << " " << r.message;
    const mxArray* c = r.out(0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(mxIsDouble(c));
    EXPECT_FALSE(mxIsComplex(c));
    EXPECT_FALSE(mxIsSparse(c));
    EXPECT_EQ(dims(c), (std::vector<mwSize>{rows, cols}));
    EXPECT_EQ(values(c), v);
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);
}

// With no output requested the first slot is still filled; with two, only
// the first.
inline void expectOutputSlots(const Plugin& p) {
    CallResult none = callWith(p, 3, 2, 0);
    ASSERT_TRUE(none.ok());
    ASSERT_EQ(none.outputs.size(), 1u);
    EXPECT_NE(none.out(0), nullptr);
    CallResult two = callWith(p, 3, 2, 2);
    ASSERT_TRUE(two.ok());
    ASSERT_EQ(two.outputs.size(), 2u);
    EXPECT_NE(two.out(0), nullptr);
    EXPECT_EQ(two.out(1), nullptr);
}

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo64 = 18446744073709551616.0;
const double kNaN = std::nan("");
const double kInf = INFINITY;

// One failing call: its inputs, the reason after "MATLAB:<name>:" and the message.
struct Failure {
    std::function<CallResult(const Plugin&)> call;
    std::string reason, message;
};

inline Failure onScalars(double n, double k, const char* reason, const char* message) {
    return {[=](const Plugin& p) { return callWith(p, n, k); }, reason, message};
}

const char* const kCount = "Two input arguments required.";
const char* const kOutputs = "Too many output arguments.";
const char* const kClass = "Input argument must be of type double.";
const char* const kScalar = "Input arguments must be scalar.";
const char* const kPositive = "Second argument must be a positive integer.";
const char* const kSmaller = "Second argument must be smaller than first argument.";
const char* const kTooLarge = "Input arguments must be smaller than 2^32.";
const char* const kOverflow = "overflow in choose";

// Checks both plug-ins make in the same order, each after the ones before it
// have passed.
inline std::vector<Failure> sharedFailures() {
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

inline void expectFailures(const char* name, const Plugin& p, const std::vector<Failure>& failures) {
    for (std::size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << name << " failure case " << i << ": " << failures[i].message);
        expectFailure(failures[i].call(p), Outcome::hostError, "MATLAB:" + std::string(name) + ":" + failures[i].reason,
                      failures[i].message);
    }
}

// Scalars that are double but neither plain nor real: a complex n or k counts
// by its real part, a sparse one by its stored value, and a sparse one that
// stores nothing as 0, whatever its storage holds beyond what it stores
// (here a 7 left in its value array).
inline void expectScalarForms(const Plugin& p, const char* name, bool repetition) {
    SCOPED_TRACE(name);
    const std::vector<double> fourTwo = expected(repetition, 4, 2);
    const std::uint64_t columns = fourTwo.size() / 2;
    Array complexN = complexFull(1, 1, {4}, {2}), complexK = complexFull(1, 1, {2}, {-5});
    Array sparseN = sparse(1, 1, {{0, 0, 4}}), sparseK = sparse(1, 1, {{0, 0, 2}});
    Array storesNothing = sparse(1, 1, {});
    mxGetPr(storesNothing.get())[0] = 7;
    Array two = scalar(2), four = scalar(4);
    expectMatrix(p.call(1, args(complexN, complexK)), 2, columns, fourTwo);
    expectMatrix(p.call(1, args(sparseN, sparseK)), 2, columns, fourTwo);
    expectMatrix(p.call(1, args(complexN, sparseK)), 2, columns, fourTwo);
    expectFailure(p.call(1, args(four, storesNothing)), Outcome::hostError,
                  std::string("MATLAB:") + name + ":inputNotDouble", "Second argument must be a positive integer.");
    CallResult zero = p.call(1, args(storesNothing, two));
    if (repetition)
        expectMatrix(zero, 2, 0, {});
    else
        expectFailure(zero, Outcome::hostError, std::string("MATLAB:") + name + ":inputNotDouble",
                      "Second argument must be smaller than first argument.");
}

// Counts that fit in 64 bits but whose k-by-count output does not: the host
// refuses to create it and nothing is written (the memory guard, which would
// refuse them first, is told that memory is plentiful). Sets the host's
// limits for the body and restores them.
template <class Body>
void withHostLimitsOnly(Body body) {
    const std::size_t limit = standin::allocationLimit();
    standin::setAllocationLimit(std::size_t{1} << 30);
    standin::setAvailableMemory(UINT64_MAX);
    body();
    standin::setAllocationLimit(limit);
    standin::useMachineMemory();
}

// The memory guard: an output (and the enumerator's k values) of `bytes`
// (k * count * 8 + k * 4) that cannot fit in the available memory is refused
// before anything is created; one that fits runs.
inline void expectMemoryGuard(const Plugin& p, const char* name, double n, double k, std::uint64_t bytes,
                              const char* needs) {
    SCOPED_TRACE(testing::Message() << name << " " << n << " " << k);
    standin::setAvailableMemory(1500000000);
    if (bytes > 1500000000)
        expectFailure(callWith(p, n, k), Outcome::hostError, std::string("MATLAB:") + name + ":outOfMemory",
                      std::string("The call needs ") + needs + " of memory but only 1.5 GB is available.");
    if (bytes <= 100000000) {
        standin::setAvailableMemory(bytes - 1);
        EXPECT_EQ(callWith(p, n, k).identifier, std::string("MATLAB:") + name + ":outOfMemory");
        standin::setAvailableMemory(bytes);
        const CallResult r = callWith(p, n, k);
        EXPECT_TRUE(r.ok()) << r.message;
    }
    standin::useMachineMemory();
}

}  // namespace combinations_gateway

#endif
