// groupIsoFit through the stand-in host: outputs, the order of the checks and
// their messages, and the host memory each call takes and gives back.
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

// Serves both as input and as expected result. NaN compares unequal to itself, so results that may
// hold it go through expectValues instead of a plain vector comparison.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

CallResult call(int nlhs, const std::vector<Array>& in) { return testing_gateway::call("groupIsoFit", nlhs, in); }

// The elements of a braced initialiser list are const and could only be copied, so the vector is
// filled by push_back with moved arrays. The overloads build on one another and keep the argument
// order b, w, I.
std::vector<Array> inputs(Array a) {
    std::vector<Array> v;
    v.push_back(std::move(a));
    return v;
}
std::vector<Array> inputs(Array a, Array b) {
    std::vector<Array> v = inputs(std::move(a));
    v.push_back(std::move(b));
    return v;
}
std::vector<Array> inputs(Array a, Array b, Array c) {
    std::vector<Array> v = inputs(std::move(a), std::move(b));
    v.push_back(std::move(c));
    return v;
}

// Element by element, NaN matching NaN.
void expectValues(const std::vector<double>& got, const std::vector<double>& want) {
    // The sizes are settled first because the loop indexes want by got's length. A fatal failure
    // here returns from this helper alone; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    // Values must be exactly equal, with no tolerance. The comparison is ==, so 0 and -0 count as
    // the same, which a comparison of bits would tell apart.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(std::isnan(want[i]) ? std::isnan(got[i]) : got[i] == want[i])
            << "element " << i << ": " << got[i] << " instead of " << want[i];
}

// The null test is fatal because the lines after it read through the pointer. An empty want asks
// for a 0-by-1 array, not for a 0-by-0 one.
void expectColumn(const mxArray* a, const std::vector<double>& want) {
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(mxIsDouble(a) && !mxIsSparse(a) && !mxIsComplex(a));
    EXPECT_EQ(dims(a), (std::vector<mwSize>{want.size(), 1}));
    expectValues(values(a), want);
}

// d-by-2: values in column 1, weights in column 2.
void expectBlocks(const mxArray* a, const std::vector<std::pair<double, double>>& want) {
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(mxIsDouble(a) && !mxIsSparse(a) && !mxIsComplex(a));
    EXPECT_EQ(dims(a), (std::vector<mwSize>{want.size(), 2}));
    // The array is stored column by column, so block t has its value at t and its weight at d + t.
    // The list {{1.5, 2}, {3.5, 2}} becomes 1.5, 3.5, 2, 2.
    std::vector<double> flat(2 * want.size());
    for (std::size_t t = 0; t < want.size(); ++t) {
        flat[t] = want[t].first;
        flat[want.size() + t] = want[t].second;
    }
    expectValues(values(a), flat);
}

struct Fit {
    const char* name;
    std::vector<Array> in;
    std::vector<double> x;
    std::vector<std::pair<double, double>> blocks;
};

TEST(GroupIsoFit, FitsAndBlocks) {
    std::vector<Fit> cases;
    // With w left out each element weighs 1: 2 >= 1 pools the pair to (1 + 2) / 2 = 1.5 with
    // weight 2.
    cases.push_back({"rising pair", inputs(column({1, 2})), {1.5, 1.5}, {{1.5, 2}}});
    cases.push_back({"falling pair", inputs(column({2, 1})), {2, 1}, {{2, 1}, {1, 1}}});
    // The mean is weighted: (1*3 + 2*1) / (3 + 1) = 1.25, and the block carries the summed weight
    // 4.
    cases.push_back({"weights", inputs(column({1, 2}), column({3, 1})), {1.25, 1.25}, {{1.25, 4}}});
    // The boundaries 0, 2, 4 are zero-based and half-open, giving positions 0-1 and 2-3. The 3
    // exceeds the 1.5 before it but stays apart, because pooling stops at the start of its own
    // group.
    cases.push_back({"groups", inputs(column({1, 2, 3, 4}), column({1, 1, 1, 1}), column({0, 2, 4})),
                     {1.5, 1.5, 3.5, 3.5}, {{1.5, 2}, {3.5, 2}}});
    cases.push_back({"one group by default", inputs(column({1, 2, 3, 4}), column({1, 1, 1, 1})),
                     {2.5, 2.5, 2.5, 2.5}, {{2.5, 4}}});
    // Truncation is toward zero, so -0.5 becomes 0 and is accepted, and 1.9 becomes 1. The groups
    // are position 0 alone and positions 1-2, whose mean is 2.5.
    cases.push_back({"fractional boundaries truncate",
                     inputs(column({1, 2, 3}), column({1, 1, 1}), column({-0.5, 1.9, 3})), {1, 2.5, 2.5},
                     {{1, 1}, {2.5, 2}}});
    cases.push_back({"w columns beyond the first are never read",
                     inputs(column({1, 2}), full(2, 3, {3, 1, nan, nan, nan, nan})), {1.25, 1.25},
                     {{1.25, 4}}});
    cases.push_back({"imaginary parts are ignored",
                     inputs(complexFull(2, 1, {1, 2}, {5, -5}), complexFull(2, 1, {3, 1}, {1, 1})),
                     {1.25, 1.25}, {{1.25, 4}}});
    // The first two pool because 2 >= 1, and 0 / 0 makes their value NaN with weight 0. The third
    // stays a block of its own, since a comparison with NaN is false.
    cases.push_back({"NaN and zero weights pass through", inputs(column({1, 2, nan}), column({0, 0, 1})),
                     {nan, nan, nan}, {{nan, 0}, {nan, 1}}});
    // No block at all: a zero x and an empty block list.
    cases.push_back({"no rows", inputs(empty(0, 1)), {}, {}});
    cases.push_back({"no rows, weights and boundary", inputs(empty(0, 1), empty(0, 1), scalar(0)), {}, {}});
    // One boundary means zero groups, yet it passes the check that the last boundary equals n. No
    // block is formed and the expansion writes nothing, so x must already hold zeros before the
    // kernel runs.
    cases.push_back({"I holding only n", inputs(column({1, 2}), column({1, 1}), scalar(2)), {0, 0}, {}});
    cases.push_back({"every group empty", inputs(column({1, 2}), column({1, 1}), column({2, 2, 2})), {0, 0}, {}});

    for (const Fit& c : cases) {
        SCOPED_TRACE(c.name);
        CallResult r = call(2, c.in);
        // Fatal, like the count check after it, because out(0) and out(1) are read below and need
        // both outputs to exist.
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_EQ(r.outputs.size(), 2u);
        EXPECT_EQ(r.strayBlocks, 0u);
        EXPECT_EQ(r.strayArrays, 0u);
        expectColumn(r.out(0), c.x);
        expectBlocks(r.out(1), c.blocks);
    }
}

// The sparse b, stored zeros and unstored entries alike, gives what the full one gives.
TEST(GroupIsoFit, SparseEqualsFull) {
    // Rows 0, 3 and 6 are left unstored while row 2 is stored as an explicit zero, so both ways in
    // which a sparse column can hold a zero are exercised.
    const std::vector<double> dense = {0, 4, 0, 0, 7, 1, 0, 3};
    std::vector<Entry> stored;
    for (mwIndex i = 0; i < dense.size(); ++i)
        if (dense[i] != 0 || i == 2) stored.push_back({i, 0, dense[i]});  // row 2: a stored zero
    for (int withGroups = 0; withGroups < 2; ++withGroups) {
        SCOPED_TRACE(withGroups ? "with groups" : "one group");
        auto make = [&](Array b) {
            if (!withGroups) return inputs(std::move(b));
            // The repeated 3 makes the second group empty. The others are rows 0-2, 3-5 and 6-7,
            // each with unequal weights.
            return inputs(std::move(b), column({1, 2, 1, 1, 3, 1, 1, 2}), column({0, 3, 3, 6, 8}));
        };
        CallResult fromFull = call(2, make(column(dense)));
        CallResult fromSparse = call(2, make(sparse(dense.size(), 1, stored)));
        ASSERT_TRUE(fromFull.ok() && fromSparse.ok()) << fromFull.message << fromSparse.message;
        // Plain vector equality is enough here: the data hold no NaN and the weights are positive,
        // so no pooled value can be NaN.
        EXPECT_EQ(values(fromSparse.out(0)), values(fromFull.out(0)));
        EXPECT_EQ(values(fromSparse.out(1)), values(fromFull.out(1)));
        EXPECT_EQ(dims(fromSparse.out(1)), dims(fromFull.out(1)));
        EXPECT_EQ(fromSparse.strayBlocks, 0u);
    }
}

TEST(GroupIsoFit, SecondOutputOnlyWhenTwoAreRequested) {
    // A call that asks for no output still returns the fit, so 0 and 1 must behave alike: x comes
    // back and no block list.
    for (int nlhs : {0, 1}) {
        SCOPED_TRACE(nlhs);
        CallResult r = call(nlhs, inputs(column({1, 2, 0})));
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_EQ(r.outputs.size(), 1u);
        expectColumn(r.out(0), {1.5, 1.5, 0});
        EXPECT_EQ(r.strayArrays, 0u);
        EXPECT_EQ(r.strayBlocks, 0u);
    }
    CallResult r = call(2, inputs(column({1, 2, 0})));
    ASSERT_TRUE(r.ok()) << r.message;
    expectBlocks(r.out(1), {{1.5, 2}, {0, 1}});
}

// One refused call with the exact message it must give. Many inputs are wrong in more than one
// way, so the message also shows which check runs first.
struct Refusal {
    const char* name;
    int nlhs;
    std::vector<Array> in;
    const char* message;
};

TEST(GroupIsoFit, RefusesInOrder) {
    // These build a new array for every case, because inputs takes its arguments by value and
    // moves them into the case's vector.
    auto b3 = [] { return column({1, 2, 3}); };
    auto w3 = [] { return column({1, 1, 1}); };
    std::vector<Refusal> cases;
    cases.push_back({"four inputs, three outputs", 3,
                     inputs(str("x"), str("x"), str("x")), "isoFit requires at most 3 input argument."});
    // The inputs overloads stop at three arguments, so the fourth is appended to the stored case.
    // This call also asks for three outputs and passes a char b, yet the input count must be
    // reported first.
    cases.back().in.push_back(str("x"));
    cases.push_back({"three outputs, bad b", 3, inputs(row({1, 2})), "isoFit generates at most 2 output argument."});
    cases.push_back({"no input", 1, {}, "isoFit requires at least 1 input argument."});
    cases.push_back({"b a row", 1, inputs(row({1, 2})), "isoFit: b should be a column vector."});
    // A 0-by-0 matrix has no column and is refused, whereas the 0-by-1 b in FitsAndBlocks is
    // accepted.
    cases.push_back({"b empty matrix", 1, inputs(empty(0, 0)), "isoFit: b should be a column vector."});
    // Shape is tested before class: this b fails both and gets the shape message.
    cases.push_back({"b a row of int32", 1, inputs(int32(1, 2, {1, 2})), "isoFit: b should be a column vector."});
    cases.push_back({"b single", 1, inputs(single(2, 1, {1, 2})), "isoFit: b should be of class double."});
    cases.push_back({"b sparse logical", 1, inputs(sparseLogical(3, 1, {{0, 0}})),
                     "isoFit: b should be of class double."});
    cases.push_back({"b char", 1, inputs(str("a")), "isoFit: b should be of class double."});
    cases.push_back({"w a row", 1, inputs(column({1, 2}), row({1, 1})), "isoFit: size of b and w mismatch."});
    // Both the row count and the storage are wrong here; the size message must win. The next case
    // has matching rows and so reaches the sparse check.
    cases.push_back({"w sparse, other rows", 1, inputs(b3(), sparse(2, 1, {{0, 0, 1}})),
                     "isoFit: size of b and w mismatch."});
    cases.push_back({"w sparse", 1, inputs(b3(), sparse(3, 1, {{0, 0, 1}})), "isoFit: w cannot be sparse."});
    cases.push_back({"w int32", 1, inputs(b3(), int32(3, 1, {1, 1, 1})), "isoFit: w should be of class double."});
    cases.push_back({"w logical", 1, inputs(b3(), logical(3, 1, {true, true, true})),
                     "isoFit: w should be of class double."});
    // The three rows match b, so the size check passes and the missing column is caught by a check
    // of its own.
    cases.push_back({"w without a column", 1, inputs(b3(), empty(3, 0)),
                     "isoFit: w should have at least one column."});
    cases.push_back({"I sparse", 1, inputs(b3(), w3(), sparse(2, 1, {{1, 0, 3}})), "isoFit: I cannot be sparse."});
    cases.push_back({"I uint8", 1, inputs(b3(), w3(), uint8(2, 1, {0, 3})), "isoFit: I should be of class double."});
    cases.push_back({"I without a row", 1, inputs(b3(), w3(), empty(0, 1)), "isoFit: I cannot be empty."});
    cases.push_back({"I without a column", 1, inputs(b3(), w3(), empty(2, 0)), "isoFit: I cannot be empty."});
    cases.push_back({"I ends short of n", 1, inputs(b3(), w3(), column({0, 2})), "isoFit: Index of I mismatch."});
    cases.push_back({"I ends in NaN", 1, inputs(b3(), w3(), column({0, nan})), "isoFit: Index of I mismatch."});
    // Boundaries are counted by rows. A row vector therefore holds one boundary, 0, which is also
    // the last one and differs from n = 3.
    cases.push_back({"I a row: only its first entry counts", 1, inputs(b3(), w3(), row({0, 2, 3})),
                     "isoFit: Index of I mismatch."});
    cases.push_back({"I wrong at both ends: the last decides", 1, inputs(b3(), w3(), column({-4, 2})),
                     "isoFit: Index of I mismatch."});
    // The cases below all end in 3 = n, so they pass the check of the last boundary and reach the
    // test of range and order.
    const char* bounds = "isoFit: I should not decrease and should lie between 0 and the length of b.";
    cases.push_back({"I negative", 1, inputs(b3(), w3(), column({-1, 3})), bounds});
    cases.push_back({"I NaN inside", 1, inputs(b3(), w3(), column({0, nan, 3})), bounds});
    cases.push_back({"I above n inside", 1, inputs(b3(), w3(), column({0, 4, 3})), bounds});
    cases.push_back({"I infinite inside", 1, inputs(b3(), w3(), column({0, inf, 3})), bounds});
    cases.push_back({"I decreasing", 1, inputs(b3(), w3(), column({0, 2, 1, 3})), bounds});
    cases.push_back({"I decreasing after truncation", 1, inputs(b3(), w3(), column({1.9, 0.5, 3})), bounds});

    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        CallResult r = call(c.nlhs, c.in);
        EXPECT_EQ(r.outcome, standin::Outcome::hostError);
        // These refusals carry no identifier, unlike the out-of-memory refusal tested further
        // down.
        EXPECT_EQ(r.identifier, "");
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.outputs.empty());
    }
    // A failing check on w or I leaves nothing behind: the dense copy of a
    // sparse b is made after the checks.
    for (int which = 0; which < 2; ++which) {
        // The first input fails on w, a row where a column of three is needed; the second fails on
        // I, whose last boundary is 1 instead of 3. In both b is sparse and would need a dense
        // copy.
        std::vector<Array> in = which == 0 ? inputs(sparse(3, 1, {{1, 0, 2}}), row({1, 1, 1}))
                                           : inputs(sparse(3, 1, {{1, 0, 2}}), column({1, 1, 1}), column({0, 1}));
        CallResult r = call(1, in);
        EXPECT_EQ(r.outcome, standin::Outcome::hostError);
        EXPECT_EQ(r.strayBlocks, 0u);
        EXPECT_EQ(standin::liveBlocks(), 0u);
    }
}

// Every allocation of a call, in order, as the number of host-allocator
// blocks held when it fails: an array creation adds none, a scratch block one.
// This pins the scratch arrays, their order, and that a full b or a given w
// is never copied.
TEST(GroupIsoFit, ScratchOrderAndRelease) {
    struct Plan {
        const char* name;
        int nlhs;
        std::vector<Array> in;
        std::vector<std::size_t> heldAtFailure;  // one entry per allocation
    };
    // In the first plan the dense copy, default weights and boundaries fail with 0, 1 and 2 blocks
    // held. Creating x fails at 3 and adds no block, so the kernel's weights also fail at 3, the
    // starts at 4 and the block list at 5.
    std::vector<Plan> plans;
    // dense copy, default weights, boundaries, x, weights, starts, block list
    plans.push_back({"sparse b alone", 2, inputs(sparse(3, 1, {{0, 0, 1}, {2, 0, 5}})), {0, 1, 2, 3, 3, 4, 5}});
    // boundaries, x, weights, starts
    plans.push_back({"full b, w and I", 1, inputs(column({1, 2, 3}), column({1, 1, 1}), column({0, 1, 3})),
                     {0, 1, 1, 2}});
    // default weights, boundaries, x, weights, starts, block list
    plans.push_back({"full b alone", 2, inputs(column({3, 1, 2})), {0, 1, 2, 2, 3, 4}});
    for (const Plan& p : plans) {
        SCOPED_TRACE(p.name);
        for (std::size_t k = 0; k < p.heldAtFailure.size(); ++k) {
            standin::failAllocation(k + 1);
            CallResult r = call(p.nlhs, p.in);
            // Failure is switched off before the checks, because a fatal check leaves the test at
            // once and would otherwise keep it armed for later calls.
            standin::failAllocation(0);
            ASSERT_EQ(r.outcome, standin::Outcome::hostError) << "allocation " << k + 1;
            EXPECT_EQ(r.message, "Out of memory.");
            EXPECT_EQ(r.strayBlocks, p.heldAtFailure[k]) << "allocation " << k + 1;
        }
        // Arms the allocation just past the planned ones. The call must still succeed, so an
        // additional allocation in the gateway shows up here; one too few shows up in the loop
        // above as a call that did not fail.
        standin::failAllocation(p.heldAtFailure.size() + 1);
        CallResult r = call(p.nlhs, p.in);
        standin::failAllocation(0);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.strayBlocks, 0u);
        EXPECT_EQ(r.strayArrays, 0u);
        EXPECT_EQ(standin::liveBlocks(), 0u);
    }
}

// The memory guard counts x, the block list (at most n rows), the dense copy
// of a sparse b, the default weights, the boundaries and the kernel's two
// n-sized arrays, and refuses before any of them exists. A sparse b of 10^11
// rows stores almost nothing but would need 4 TB.
TEST(GroupIsoFit, MemoryGuardRefusesBeforeAnythingIsCreated) {
    standin::setAvailableMemory(1000000000);
    // With both outputs and no w, each row costs 8 bytes for x, 16 for the block list and 8 each
    // for the dense copy, default weights, pooled weights and starts: 56 * 10^11 bytes, or 5.6 TB.
    CallResult huge = call(2, inputs(sparse(100000000000ull, 1, {{5, 0, 1}})));
    EXPECT_EQ(huge.identifier, "MATLAB:groupIsoFit:outOfMemory");
    EXPECT_EQ(huge.message, "isoFit: the call needs 5.6 TB of memory but only 1.0 GB is available.");
    EXPECT_TRUE(huge.outputs.empty());
    EXPECT_EQ(huge.strayBlocks, 0u);
    EXPECT_EQ(huge.strayArrays, 0u);

    // n = 1000, weights given, one output: x, boundaries (2), weights, starts.
    std::vector<double> ones(1000, 1.0);
    // The full b and the given w need no copy, and one output needs no block list. The 16 bytes
    // are the two default boundaries, 0 and n.
    const std::uint64_t need = 8000 + 16 + 8000 + 8000;
    // One byte short must be refused and the exact amount accepted, which pins both the sum and
    // the comparison at its limit.
    standin::setAvailableMemory(need - 1);
    CallResult refused = call(1, inputs(column(ones), column(ones)));
    EXPECT_EQ(refused.identifier, "MATLAB:groupIsoFit:outOfMemory");
    EXPECT_EQ(refused.strayBlocks, 0u);
    standin::setAvailableMemory(need);
    CallResult r = call(1, inputs(column(ones), column(ones)));
    EXPECT_TRUE(r.ok()) << r.message;
    // Ends the artificial limit so that it does not carry over into tests that run later in the
    // same process.
    standin::useMachineMemory();
}

}  // namespace
