// The stand-in host's call semantics, through the probe plug-in.
#include "arrays.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

#if !defined(_WIN32)
#  include <cxxabi.h>
#endif

using namespace testing_arrays;
using standin::Outcome;

namespace {

const standin::Plugin& probe() {
    static standin::Plugin p(PROBE_PATH);
    return p;
}

// The action travels as the only input, so nrhs is 1 here. The scalar stays alive until the call
// has returned, since args only refers to it.
standin::CallResult run(int action, int nlhs = 1) {
    Array a = scalar(action);
    return probe().call(nlhs, args(a));
}

}  // namespace

TEST(Host, ProvidesExactlyMaxNlhsOneSlots) {
    for (int nlhs : {0, 1, 3}) {
        auto r = run(0, nlhs);
        ASSERT_TRUE(r.ok()) << r.message;
        // With nlhs 0 there is still one slot, as MATLAB provides for ans: max(0, 1) = 1.
        ASSERT_EQ(r.outputs.size(), static_cast<std::size_t>(std::max(nlhs, 1)));
        // Action 0 stores each slot's index as its value, so a swapped or shifted slot would show.
        for (std::size_t i = 0; i < r.outputs.size(); ++i) EXPECT_EQ(*mxGetPr(r.out(i)), i);
        EXPECT_EQ(r.strayArrays, 0u);
        EXPECT_EQ(r.strayBlocks, 0u);
    }
}

TEST(Host, PassesCounts) {
    Array a = scalar(7), b = scalar(0), c = str("x");
    auto r = probe().call(2, args(a, b, c));
    ASSERT_TRUE(r.ok());
    // Action 7 reports nlhs and nrhs: two outputs asked for, three inputs passed.
    EXPECT_EQ(values(r.out(0)), (std::vector<double>{2, 3}));
    EXPECT_EQ(r.out(1), nullptr);  // the probe fills only slot 0 here
}

TEST(Host, ErrorsUnwindAndReclaimEverything) {
    std::size_t arrays = standin::liveArrays(), blocks = standin::liveBlocks();
    struct Case {
        int action;
        Outcome outcome;
        const char* id;
        const char* message;
    } cases[] = {
        {1, Outcome::hostError, "", "probe failed"},
        {2, Outcome::hostError, "probe:withId", "value 7"},
        {3, Outcome::exception, "", "overflow in probe"},
        {5, Outcome::hostError, "MATLAB:array:SizeLimitExceeded",
         "Requested array exceeds the maximum possible variable size."},
        {6, Outcome::hostError, "MATLAB:nomem", "Out of memory."},
        {8, Outcome::unknown, "", "unknown exception"},
    };
    for (const Case& c : cases) {
        auto r = run(c.action);
        EXPECT_EQ(r.outcome, c.outcome) << c.action;
        EXPECT_EQ(r.identifier, c.id) << c.action;
        EXPECT_EQ(r.message, c.message) << c.action;
        EXPECT_TRUE(r.outputs.empty()) << c.action;
    }
    EXPECT_EQ(standin::liveArrays(), arrays);
    EXPECT_EQ(standin::liveBlocks(), blocks);
}

#if !defined(_WIN32)
// Errors that leave by jump, as MATLAB's leave a MEX function: the same
// results, and everything the host gave the call is reclaimed, when the
// plug-in holds nothing of its own (actions 10 to 19). A standard exception
// still unwinds. The host's own frames of a failed creation free what they
// held before the jump (the sanitizer build's leak check would see it).
TEST(Host, ErrorsThatLeaveByJumpEndTheCallAlike) {
    std::size_t arrays = standin::liveArrays(), blocks = standin::liveBlocks();
    standin::errorsLeaveByJump(true);
    ASSERT_TRUE(standin::errorsLeaveByJump());
    struct Case {
        int action;
        Outcome outcome;
        const char* id;
        const char* message;
    } cases[] = {
        {11, Outcome::hostError, "", "probe failed"},
        {12, Outcome::hostError, "probe:withId", "value 7"},
        {13, Outcome::exception, "", "overflow in probe"},
        {15, Outcome::hostError, "MATLAB:array:SizeLimitExceeded",
         "Requested array exceeds the maximum possible variable size."},
        {16, Outcome::hostError, "MATLAB:nomem", "Out of memory."},
    };
    for (const Case& c : cases) {
        auto r = run(c.action, 2);
        EXPECT_EQ(r.outcome, c.outcome) << c.action;
        EXPECT_EQ(r.identifier, c.id) << c.action;
        EXPECT_EQ(r.message, c.message) << c.action;
        EXPECT_TRUE(r.outputs.empty()) << c.action;
    }
    {
        Array a = scalar(10);
        standin::failAllocation(2);  // the second slot's array
        auto r = probe().call(2, args(a));
        EXPECT_EQ(r.identifier, "MATLAB:nomem");
        EXPECT_TRUE(r.outputs.empty());
        standin::failAllocation(0);
    }
    // The call after a jump runs as any other.
    EXPECT_TRUE(run(10, 2).ok());
    standin::errorsLeaveByJump(false);
    EXPECT_FALSE(standin::errorsLeaveByJump());
    EXPECT_EQ(standin::liveArrays(), arrays);
    EXPECT_EQ(standin::liveBlocks(), blocks);
}

// An error that leaves by jump from inside a catch handler never ends the
// handler: the exception it caught stays alive, and the host says so. The
// same error raised after the handler, as the entry raises the interrupt's,
// leaves nothing. This is what the interrupt test's look for exceptions left
// alive rests on: g++'s and clang's runtimes keep a handler's exception as
// the thread's current one until the handler ends (a jump out of it is
// outside the language; a runtime that changes this fails here).
TEST(Host, AnErrorThatJumpsOutOfACatchHandlerLeavesItsExceptionAlive) {
    ASSERT_EQ(std::current_exception(), nullptr);
    standin::errorsLeaveByJump(true);
    auto r = run(21);
    EXPECT_EQ(r.message, "raised after the handler");
    EXPECT_FALSE(r.exceptionLeftAlive);
    EXPECT_EQ(std::current_exception(), nullptr);
    r = run(20);
    EXPECT_EQ(r.outcome, Outcome::hostError);
    EXPECT_EQ(r.message, "raised in the handler");
    EXPECT_TRUE(r.exceptionLeftAlive);
    ASSERT_NE(std::current_exception(), nullptr);
    // The handler the jump left, ended here (the C++ ABI's end of a
    // handler), so that the program loses nothing.
    abi::__cxa_end_catch();
    EXPECT_EQ(std::current_exception(), nullptr);
    standin::errorsLeaveByJump(false);
    // Unwinding, the handler ends either way.
    r = run(20);
    EXPECT_EQ(r.message, "raised in the handler");
    EXPECT_FALSE(r.exceptionLeftAlive);
    EXPECT_EQ(std::current_exception(), nullptr);
}

#else
// Windows' longjmp would unwind the plug-in's frames itself: the mode is
// refused there.
TEST(Host, ErrorsThatLeaveByJumpAreRefusedOnWindows) {
    standin::errorsLeaveByJump(true);
    EXPECT_THROW(run(10), std::logic_error);
    standin::errorsLeaveByJump(false);
    EXPECT_TRUE(run(10).ok());
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// The probe's own container (actions 0 to 9) is lost when an error leaves by
// jump: the host's leak check finds it and ends the program with its report.
TEST(HostDeathTest, AContainerAliveAtAnErrorThatLeavesByJumpIsFound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int action : {1, 2, 6}) {
        EXPECT_DEATH(
            {
                standin::errorsLeaveByJump(true);
                run(action);
            },
            "left memory behind")
            << action;
    }
    // Unwinding, the same calls lose nothing.
    for (int action : {1, 2, 6}) EXPECT_FALSE(run(action).ok());
}
#endif

TEST(Host, CountsWhatAPluginLeavesBehind) {
    std::size_t arrays = standin::liveArrays(), blocks = standin::liveBlocks();
    auto r = run(4);
    ASSERT_TRUE(r.ok());
    // Action 4 also returns an output, which is not a stray: only the 3 x 3 temporary counts.
    EXPECT_EQ(r.strayArrays, 1u);
    EXPECT_EQ(r.strayBlocks, 1u);
    r = run(9);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.strayBlocks, 0u);
    // The result owns its output arrays, and they count as live until released.
    r.outputs.clear();
    EXPECT_EQ(standin::liveArrays(), arrays);
    EXPECT_EQ(standin::liveBlocks(), blocks);
}

TEST(Host, FailsTheNthAllocation) {
    Array a = scalar(0);
    // The first allocation of the call is slot 0's array, so nothing has been created when it
    // fails.
    standin::failAllocation(1);
    auto r = probe().call(2, args(a));
    EXPECT_EQ(r.outcome, Outcome::hostError);
    EXPECT_EQ(r.identifier, "MATLAB:nomem");
    standin::failAllocation(2);  // the second slot's array
    r = probe().call(2, args(a));
    EXPECT_EQ(r.outcome, Outcome::hostError);
    EXPECT_TRUE(r.outputs.empty());
    // Zero disarms the failure, and the same call then succeeds.
    standin::failAllocation(0);
    EXPECT_TRUE(probe().call(2, args(a)).ok());
}

TEST(Arrays, ClassesShapesAndData) {
    Array d = full(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(mxIsDouble(d.get()));
    EXPECT_EQ(mxGetPi(d.get()), nullptr);
    EXPECT_EQ(mxGetM(d.get()), 2u);
    EXPECT_EQ(mxGetN(d.get()), 3u);
    EXPECT_EQ(mxGetScalar(d.get()), 1.0);
    EXPECT_EQ(mxGetLogicals(d.get()), nullptr);

    Array z = complexFull(1, 2, {1, 2}, {3, 4});
    ASSERT_NE(mxGetPi(z.get()), nullptr);
    EXPECT_EQ(mxGetPi(z.get())[1], 4.0);

    Array nd = ndArray({2, 3, 4});
    EXPECT_EQ(mxGetNumberOfDimensions(nd.get()), 3u);
    // mxGetN folds all dimensions after the first: 3 * 4 = 12.
    EXPECT_EQ(mxGetN(nd.get()), 12u);
    EXPECT_EQ(mxGetNumberOfElements(nd.get()), 24u);
    EXPECT_FALSE(mxIsScalar(nd.get()));
    // Trailing dimensions of 1 are dropped, so 2 x 3 x 1 x 1 counts as two-dimensional.
    EXPECT_EQ(mxGetNumberOfDimensions(ndArray({2, 3, 1, 1}).get()), 2u);

    Array i = int32(1, 1, {-7});
    EXPECT_FALSE(mxIsDouble(i.get()));
    EXPECT_TRUE(mxIsScalar(i.get()));
    EXPECT_EQ(mxGetScalar(i.get()), -7.0);

    // Entries are zero-based row, column and value, given out of order; the result must be sorted
    // by column, then row, and keep the explicit zero as a stored entry.
    Array s = sparse(3, 3, {{2, 1, 5.0}, {0, 1, 0.0}, {1, 0, -1.0}});
    EXPECT_TRUE(mxIsSparse(s.get()));
    const mwIndex* jc = mxGetJc(s.get());
    // Column k holds entries jc[k] to jc[k + 1] - 1: one in column 0, two in column 1, none in
    // column 2, so the last two values are equal.
    EXPECT_EQ(std::vector<mwIndex>(jc, jc + 4), (std::vector<mwIndex>{0, 1, 3, 3}));
    EXPECT_EQ(values(s.get()), (std::vector<double>{-1.0, 0.0, 5.0}));
    EXPECT_EQ(mxGetIr(s.get())[2], 2u);

    Array l = sparseLogical(2, 2, {{1, 1}});
    EXPECT_TRUE(mxIsSparse(l.get()));
    EXPECT_TRUE(mxIsLogical(l.get()));
    EXPECT_FALSE(mxIsDouble(l.get()));

    Array r = record({{"range", scalar(2)}, {"abstol", scalar(0)}});
    ASSERT_NE(mxGetField(r.get(), 0, "range"), nullptr);
    EXPECT_EQ(mxGetScalar(mxGetField(r.get(), 0, "range")), 2.0);
    // A missing name, an index past the single element and an array that is not a struct each give
    // null rather than an error.
    EXPECT_EQ(mxGetField(r.get(), 0, "nothing"), nullptr);
    EXPECT_EQ(mxGetField(r.get(), 1, "range"), nullptr);
    EXPECT_EQ(mxGetField(d.get(), 0, "range"), nullptr);

    Array c = str("ab");
    EXPECT_TRUE(mxIsChar(c.get()));
    EXPECT_EQ(mxGetChars(c.get())[1], u'b');
    EXPECT_TRUE(mxIsEmpty(empty(0, 3).get()));
}
