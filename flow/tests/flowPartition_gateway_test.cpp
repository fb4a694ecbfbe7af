// flowPartition through the stand-in host: the checks in their order with
// their messages, the outputs, and whole calls against the plain procedure.
#include "arrays.h"
#include "gateway.h"
#include "platform.h"
#include "reference_flow.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;

const double inf = std::numeric_limits<double>::infinity();
// The trailing underscore keeps the name apart from the library function nan that <cmath>
// declares. The value serves as a bad node number, as an unusable capacity, and as the val that
// call() reports when the host call failed.
const double nan_ = std::numeric_limits<double>::quiet_NaN();

// The texts are compared whole, so a changed character in the gateway's wording fails a test. They
// do not stand in the order of the checks: the table below expects kNumber before kRange, and
// kRange before kSame (s = t = 1 on a matrix without nodes is out of range).
const char* const kInputs = "[val, Z] = flowPartition(CapacityMat, s, t) requires 3 input arguments.";
const char* const kOutputs = "[val, Z] = flowPartition(CapacityMat, s, t) requires 2 output arguments.";
const char* const kSparse = "CoapacityMat must be sparse";
const char* const kScalar = "s and t must be scalar.";
const char* const kSquare = "CapacityMat must be square.";
const char* const kTooLarge = "CapacityMat must have at most 2147483647 rows and columns.";
const char* const kRange = "s and t must be node numbers from 1 to size(CapacityMat, 1).";
const char* const kSame = "s and t must be different nodes.";
const char* const kNumber = "s and t must be real numbers.";
const char* const kUnbounded =
    "The flow is unbounded: CapacityMat has a path of infinite capacities from s to t.";

using testing_gateway::raw;

const standin::Plugin& plugin() { return testing_gateway::plugin("flowPartition"); }

// Puts the three arguments in the order of the signature, moving each array into the list, which
// owns it from then on. A braced initializer list would have to copy its elements instead.
std::vector<Array> inputs(Array c, Array s, Array t) {
    std::vector<Array> v;
    v.push_back(std::move(c));
    v.push_back(std::move(s));
    v.push_back(std::move(t));
    return v;
}

// Entries are zero-based (row, column, capacity), while s and t are passed as node numbers from 1.
// From node 1 to node 3 the arcs of 1 and 2 lie in series, so the flow is 1.
Array path3() { return sparse(3, 3, {{0, 1, 1}, {1, 2, 2}}); }

// The call fails with exactly this message, no identifier, and the host is
// left as before: no output, no array, no allocator block.
void expect_error(int nlhs, const std::vector<Array>& args, const char* message, const char* name) {
    SCOPED_TRACE(name);
    // Counted while args already exist, so the inputs are in both the earlier and the later counts
    // and a difference can only come from the call.
    const std::size_t arrays = standin::liveArrays(), blocks = standin::liveBlocks();
    // The call's result is a temporary that ends with this statement, so it holds nothing any more
    // when the counts below are taken.
    testing_gateway::expectRefused(plugin().call(nlhs, raw(args)), "", message);
    EXPECT_EQ(standin::liveArrays(), arrays);
    EXPECT_EQ(standin::liveBlocks(), blocks);
}

// args is a function rather than a list of arrays, so that the arrays are made when their case
// runs and are gone before the next one. It also keeps the struct copyable, which filling a vector
// from a braced list needs.
struct error_case {
    const char* name;
    int nlhs;
    std::function<std::vector<Array>()> args;
    const char* message;
};

TEST(FlowPartitionGateway, ChecksInOrderWithTheirMessages) {
    // Rows with two faults fix the order of the checks: a dense matrix with a row s must report
    // kSparse, a row s with a 3-by-4 matrix kScalar, a string s with t = 9 kNumber. Node numbers
    // are truncated before they are judged, so 0.5 becomes 0 and is out of range, and 2.7 equals
    // node 2. 2^32 + 3 would become the valid node 3 if it were cut to 32 bits first.
    const std::vector<error_case> cases = {
        {"two inputs", 2, [] { std::vector<Array> v; v.push_back(path3()); v.push_back(scalar(1)); return v; }, kInputs},
        {"four inputs, one output", 1,
         [] { auto v = inputs(path3(), scalar(1), scalar(3)); v.push_back(scalar(0)); return v; }, kInputs},
        {"no input", 2, [] { return std::vector<Array>(); }, kInputs},
        {"one output", 1, [] { return inputs(path3(), scalar(1), scalar(3)); }, kOutputs},
        {"no output", 0, [] { return inputs(path3(), scalar(1), scalar(3)); }, kOutputs},
        {"three outputs", 3, [] { return inputs(path3(), scalar(1), scalar(3)); }, kOutputs},
        {"one output, dense", 1, [] { return inputs(full(2, 2), scalar(1), scalar(2)); }, kOutputs},
        {"dense", 2, [] { return inputs(full(2, 2, {0, 0, 3, 0}), scalar(1), scalar(2)); }, kSparse},
        {"dense and a row s", 2, [] { return inputs(full(3, 4), row({1, 2}), scalar(2)); }, kSparse},
        {"row s", 2, [] { return inputs(path3(), row({1, 2}), scalar(3)); }, kScalar},
        {"column t", 2, [] { return inputs(path3(), scalar(1), column({2, 3})); }, kScalar},
        {"empty s", 2, [] { return inputs(path3(), empty(), scalar(3)); }, kScalar},
        {"row s, not square", 2, [] { return inputs(sparse(3, 4, {}), row({1, 2}), scalar(2)); }, kScalar},
        {"not square", 2, [] { return inputs(sparse(3, 4, {{0, 1, 1}}), scalar(1), scalar(2)); }, kSquare},
        {"not square, s out of range", 2, [] { return inputs(sparse(3, 4, {}), scalar(0), scalar(9)); }, kSquare},
        {"s = 0", 2, [] { return inputs(path3(), scalar(0), scalar(3)); }, kRange},
        {"s = 0.5", 2, [] { return inputs(path3(), scalar(0.5), scalar(3)); }, kRange},
        {"s negative", 2, [] { return inputs(path3(), scalar(-1), scalar(3)); }, kRange},
        {"s NaN", 2, [] { return inputs(path3(), scalar(nan_), scalar(3)); }, kRange},
        {"s = -Inf", 2, [] { return inputs(path3(), scalar(-inf), scalar(3)); }, kRange},
        {"t = n + 1", 2, [] { return inputs(path3(), scalar(1), scalar(4)); }, kRange},
        {"t = 2^32 + 3", 2, [] { return inputs(path3(), scalar(1), scalar(4294967299.0)); }, kRange},
        {"t huge", 2, [] { return inputs(path3(), scalar(1), scalar(1e300)); }, kRange},
        {"t = Inf", 2, [] { return inputs(path3(), scalar(1), scalar(inf)); }, kRange},
        {"no nodes", 2, [] { return inputs(sparse(0, 0, {}), scalar(1), scalar(1)); }, kRange},
        {"s = t", 2, [] { return inputs(path3(), scalar(2), scalar(2)); }, kSame},
        {"s = t after truncation", 2, [] { return inputs(path3(), scalar(2.7), scalar(2)); }, kSame},
        {"s a string", 2, [] { return inputs(path3(), str("a"), scalar(3)); }, kNumber},
        {"t a record", 2, [] { return inputs(path3(), scalar(1), record({{"x", scalar(3)}})); }, kNumber},
        {"t complex", 2, [] { return inputs(path3(), scalar(1), complexFull(1, 1, {3}, {1})); }, kNumber},
        {"s a string, t out of range", 2, [] { return inputs(path3(), str("a"), scalar(9)); }, kNumber},
        {"infinite path", 2,
         [] { return inputs(sparse(3, 3, {{0, 1, inf}, {1, 2, inf}, {0, 2, 1}}), scalar(1), scalar(3)); },
         kUnbounded},
        {"infinite path, logical s", 2,
         [] { return inputs(sparse(2, 2, {{0, 1, inf}}), logical(1, 1, {true}), scalar(2)); }, kUnbounded},
    };
    // The list made by c.args() lives until expect_error returns, so the inputs outlast the call
    // and its counts.
    for (const error_case& c : cases) expect_error(c.nlhs, c.args(), c.message, c.name);
}

// Vertices are 32-bit: a 2^31-by-2^31 matrix is refused before its column
// pointers are read (they stay untouched, so the 16 GB are never filled).
TEST(FlowPartitionGateway, MoreThan2147483647Nodes) {
    // 2^31, one more than the largest accepted size.
    const mwSize n = 2147483648ull;
    // The column pointers take one index per column and one more: (2^31 + 1) * 8 bytes, just over
    // 16 GiB. A host whose limit does not exceed that cannot create the matrix, and the test is
    // skipped.
    if (standin::allocationLimit() <= (n + 1) * sizeof(mwIndex)) GTEST_SKIP() << "host memory limit too small";
    expect_error(2, inputs(Array(mxCreateSparse(n, n, 0, mxREAL)), scalar(1), scalar(2)), kTooLarge, "2^31 nodes");
}

struct result {
    double val;
    std::vector<bool> z;
};

// Makes a call that is expected to succeed and copies its outputs into plain values, since the
// host's result ends with this function. The checks are EXPECT because googletest's ASSERT macros
// need a function that returns void.
result call(const std::vector<Array>& args) {
    const standin::CallResult r = plugin().call(2, raw(args));
    EXPECT_TRUE(r.ok()) << r.message;
    // Returns before an output is touched. NaN equals no number and the label list is empty, so
    // the caller's comparisons fail too instead of reading outputs that are not there.
    if (!r.ok()) return {nan_, {}};
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);
    const mxArray* val = r.out(0);
    const mxArray* z = r.out(1);
    EXPECT_TRUE(mxIsDouble(val) && !mxIsSparse(val) && !mxIsComplex(val));
    EXPECT_EQ(dims(val), (std::vector<mwSize>{1, 1}));
    EXPECT_TRUE(mxIsLogical(z) && !mxIsSparse(z));
    return {mxGetPr(val)[0], logicals(z)};
}

// Entries count from 0, s and t from 1 as a caller passes them. The two label lists need not be
// complements: with two minimum cuts, as in 1 -> 2 -> 3 with equal capacities, node 2 is in
// neither the smallest source side nor the sink side.
struct flow_case {
    const char* name;
    mwSize n;
    std::vector<Entry> entries;
    double s, t;
    double val;
    std::vector<bool> source_side, sink_side;
};

TEST(FlowPartitionGateway, ValueAndLabels) {
    // In "stored zero and negative" the two entries at (1,3) count separately: -4 carries nothing
    // and 2 does, so val is 2, where their sum of -2 would give 0. In "triangle" the arcs into
    // node 3 carry 1 + 2 = 3 and are full, while 1 -> 2 still has 1 of its 3 left, which puts node
    // 2 on the source side.
    const std::vector<flow_case> cases = {
        {"one arc", 2, {{0, 1, 3}}, 1, 2, 3, {1, 0}, {0, 1}},
        {"two minimum cuts", 3, {{0, 1, 1}, {1, 2, 1}}, 1, 3, 1, {1, 0, 0}, {0, 0, 1}},
        {"unique cut", 3, {{0, 1, 1}, {1, 2, 2}}, 1, 3, 1, {1, 0, 0}, {0, 1, 1}},
        {"entry below the diagonal", 2, {{1, 0, 5}}, 1, 2, 0, {1, 0}, {0, 1}},
        {"s = 2.9 is node 2", 3, {{0, 2, 4}, {1, 2, 7}}, 2.9, 3, 7, {0, 1, 0}, {0, 0, 1}},
        {"diagonal entries", 3, {{0, 0, 9}, {0, 1, 1}, {1, 1, 4}, {1, 2, 2}, {2, 2, 1}}, 1, 3, 1,
         {1, 0, 0}, {0, 1, 1}},
        {"stored zero and negative", 3, {{0, 1, 0}, {1, 2, 5}, {0, 2, -4}, {0, 2, 2}}, 1, 3, 2,
         {1, 0, 0}, {0, 1, 1}},
        {"triangle", 3, {{0, 1, 3}, {0, 2, 1}, {1, 2, 2}}, 1, 3, 3, {1, 1, 0}, {0, 0, 1}},
        {"huge capacities", 3, {{0, 1, 1e30}, {1, 2, 3e30}}, 1, 3, 1e30, {1, 0, 0}, {0, 1, 1}},
        {"infinite arc in series", 3, {{0, 1, inf}, {1, 2, 5}}, 1, 3, 5, {1, 1, 0}, {0, 0, 1}},
    };
    for (const flow_case& c : cases) {
        const result r = call(inputs(sparse(c.n, c.n, c.entries), scalar(c.s), scalar(c.t)));
        EXPECT_EQ(r.val, c.val) << c.name;
        // The build decides which side Z marks, so each case carries both expectations and one of
        // them is used.
        EXPECT_EQ(r.z, mexapi::labelsSinkSide ? c.sink_side : c.source_side) << c.name;
        EXPECT_EQ(r.z.size(), c.n) << c.name;
    }
}

TEST(FlowPartitionGateway, NodeNumbersOfAnyNumericClass) {
    // A function, because inputs() takes over the matrix it is given. The capacities 4 from node 1
    // and 7 from node 2 make val show which node s was read as: 1.5f and true must both give node
    // 1.
    const auto m = [] { return sparse(3, 3, {{0, 2, 4}, {1, 2, 7}}); };
    EXPECT_EQ(call(inputs(m(), int32(1, 1, {2}), uint8(1, 1, {3}))).val, 7);
    EXPECT_EQ(call(inputs(m(), single(1, 1, {1.5f}), scalar(3))).val, 4);
    EXPECT_EQ(call(inputs(m(), logical(1, 1, {true}), scalar(3))).val, 4);
}

TEST(FlowPartitionGateway, LogicalMatrixIsUnitCapacity) {
    // Entries (1,2), (1,3), (2,4), (3,4), (2,3) and a diagonal one.
    const std::vector<std::pair<mwIndex, mwIndex>> at = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {1, 2}, {2, 2}};
    // The same pattern with each true written as 1.0, for a comparison of the logical path with
    // the numeric one.
    std::vector<Entry> same;
    same.reserve(at.size());
    for (auto& p : at) same.push_back({p.first, p.second, 1.0});
    const result a = call(inputs(sparseLogical(4, 4, at), scalar(1), scalar(4)));
    const result b = call(inputs(sparse(4, 4, same), scalar(1), scalar(4)));
    // Two unit arcs leave node 1 and two enter node 4, so the flow is 2; the diagonal entry adds
    // nothing.
    EXPECT_EQ(a.val, 2);
    EXPECT_EQ(a.val, b.val);
    EXPECT_EQ(a.z, b.z);
}

TEST(FlowPartitionGateway, ImaginaryPartIsNotRead) {
    const std::vector<Entry> e = {{0, 1, 2.5}, {1, 2, 1.25}, {0, 2, 0.5}};
    Array c = sparse(3, 3, e, true);
    // Imaginary parts of 100 to 102 dwarf the real capacities, so reading them in place of the
    // real parts could not go unnoticed in val.
    for (int k = 0; k < 3; ++k) mxGetPi(c.get())[k] = 100.0 + k;
    const result a = call(inputs(std::move(c), scalar(1), scalar(3)));
    const result b = call(inputs(sparse(3, 3, e), scalar(1), scalar(3)));
    // min(2.5, 1.25) along 1 -> 2 -> 3 plus 0.5 on the direct arc. All of these are exact in
    // binary, so plain equality is right.
    EXPECT_EQ(a.val, 1.75);
    EXPECT_EQ(a.val, b.val);
    EXPECT_EQ(a.z, b.z);
}

TEST(FlowPartitionGateway, MillionNodePath) {
    const mwSize n = 1000000;
    std::vector<Entry> e;
    // One arc of 0.75, from zero-based node 123456 to the next, is the only minimum cut among arcs
    // of 1.5. The sole path from s to t has 999999 arcs, so work that nests once per node would go
    // very deep.
    for (mwIndex i = 0; i + 1 < n; ++i) e.push_back({i, i + 1, i == 123456 ? 0.75 : 1.5});
    const result r = call(inputs(sparse(n, n, e), scalar(1), scalar(static_cast<double>(n))));
    EXPECT_EQ(r.val, 0.75);
    ASSERT_EQ(r.z.size(), n);
    const std::size_t marked = static_cast<std::size_t>(std::count(r.z.begin(), r.z.end(), true));
    // Zero-based nodes 0 to 123456 lie before the cut, which makes 123457 on the source side and
    // the rest on the sink side.
    EXPECT_EQ(marked, mexapi::labelsSinkSide ? n - 123457 : 123457);
    // The count does not tell which nodes are marked; this checks that the marked side holds its
    // own terminal.
    EXPECT_EQ(r.z[mexapi::labelsSinkSide ? n - 1 : 0], true);
}

// Whole calls against the procedure run on the same matrix: the same bits
// of val and the same labels (including the network's arc order). Whole
// numbers take the search-tree engine where s and t have many arcs (small
// matrices) and push-relabel where they have few (the larger ones, with 3
// to 6 entries per node); fractions take Dinic's method.
TEST(FlowPartitionGateway, MatchesTheProcedureOnRandomMatrices) {
    // The fixed seed makes a failing trial number reproducible. Adding or removing a draw anywhere
    // in the loop changes every later network.
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 600; ++trial) {
        const bool whole = trial % 2 == 1;
        // Each fourth trial has 100 to 199 nodes, the others 2 to 31. Since trial % 4 == 3 implies
        // an odd trial, the larger networks all have whole capacities. At least 2 nodes are needed
        // for s and t to differ, and for the remainder by n - 1 below.
        const mwSize n = trial % 4 == 3 ? 100 + rng() % 100 : 2 + rng() % 30;
        const double density = n > 50 ? 0.03 : 0.2;
        std::vector<Entry> e;
        for (mwIndex i = 0; i < n; ++i)
            for (mwIndex j = 0; j < n; ++j)
                if (u(rng) < density) {
                    const double x = u(rng);
                    const double c = whole ? std::floor(1 + 9 * u(rng)) : 4 * u(rng);
                    // About 5% of the entries are zero, 5% lie between -0.1 and -0.05, 2% are NaN
                    // and the rest take c, which is 1 to 9 in whole trials. The negative values
                    // and NaN are not above zero, so they do not make a whole-number network count
                    // as fractional.
                    e.push_back({i, j, x < 0.05 ? 0.0 : x < 0.1 ? -x : x < 0.12 ? nan_ : c});
                }
        Array m = sparse(n, n, e);
        const double s = 1 + static_cast<double>(rng() % n);
        double t = 1 + static_cast<double>(rng() % (n - 1));
        // Draws from n - 1 numbers and steps over s, which gives each other node the same chance.
        // With n = 5 and s = 3, the draws 1, 2, 3, 4 become 1, 2, 4, 5.
        if (t >= s) ++t;

        // Built before m is moved into the call's inputs, which leaves nothing here to read from.
        reference::graph g = reference::from_sparse(n, reinterpret_cast<const std::uint64_t*>(mxGetJc(m.get())),
                                                    reinterpret_cast<const std::uint64_t*>(mxGetIr(m.get())),
                                                    mxGetPr(m.get()));
        std::vector<unsigned char> labels;
        const double want = reference::min_cut(g, labels, static_cast<int>(s) - 1, static_cast<int>(t) - 1,
                                               mexapi::labelsSinkSide);
        const result r = call(inputs(std::move(m), scalar(s), scalar(t)));
        std::uint64_t got_bits, want_bits;
        // Comparing the bits is stricter than comparing doubles, which takes 0.0 and -0.0 as
        // equal.
        std::memcpy(&got_bits, &r.val, 8);
        std::memcpy(&want_bits, &want, 8);
        ASSERT_EQ(got_bits, want_bits) << "trial " << trial << ": " << r.val << " vs " << want;
        ASSERT_EQ(r.z, std::vector<bool>(labels.begin(), labels.end())) << "trial " << trial;
    }
}

// What a call prints on the standard error with MEXTOOLBOX_FLOW_TRACE set,
// and MEXTOOLBOX_FLOW_THREADS forcing the conversion's threads (which
// change neither val nor Z): the engine taken, its threads and its work.
// POSIX calls redirect the standard error and set the variables; the
// Windows build, whose trace is the same source, runs without this test.
#if !defined(_WIN32)
std::string traced_call(const std::vector<Entry>& e, mwSize n, const char* threads, result& r) {
    ::setenv("MEXTOOLBOX_FLOW_TRACE", "1", 1);
    ::setenv("MEXTOOLBOX_FLOW_THREADS", threads, 1);
    // Text still buffered must go to the old standard error before descriptor 2 is replaced, or it
    // would land in the trace.
    std::fflush(stderr);
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the six
    // X's.
    char path[] = "/tmp/flow_trace_XXXXXX";
    const int file = ::mkstemp(path);
    // Keeps the real standard error so that it can be put back after the call.
    const int saved = ::dup(2);
    ::dup2(file, 2);
    r = call(inputs(sparse(n, n, e), scalar(1), scalar(static_cast<double>(n))));
    // Pushes the trace into the file while descriptor 2 still points there.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::unsetenv("MEXTOOLBOX_FLOW_TRACE");
    ::unsetenv("MEXTOOLBOX_FLOW_THREADS");
    std::string text;
    char buf[512];
    ::lseek(file, 0, SEEK_SET);
    // The file had to be rewound first: descriptor 2 was a duplicate of it and shared its offset,
    // which the trace left at the end. A return of 0 at the end of the file, or -1 on an error,
    // ends the loop.
    for (ssize_t got; (got = ::read(file, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(got));
    ::close(file);
    ::unlink(path);
    return text;
}


TEST(FlowPartitionGateway, TraceNamesTheEngineAndItsWork) {
    // A 20 x 20 grid fed by s (node 1) and feeding t (the last node).
    auto grid = [](bool whole) {
        std::vector<Entry> e;
        // Zero-based: s is 0, the grid's vertices are 1 to 400 and t is 401, so the matrix has 402
        // rows, the n set below.
        const mwIndex side = 20, t = side * side + 1;
        for (mwIndex p = 0; p < side * side; ++p) {
            const mwIndex v = p + 1;
            // Whole capacities run from 1 to 7, fractions from 0.25 to 1 in steps of 1/8. Both
            // stay below 8, so the arc into t with 8 - c is always usable.
            const double c = whole ? double(1 + p % 7) : 0.25 + double(p % 7) / 8;
            e.push_back({0, v, c});
            e.push_back({v, t, 8 - c});
            // The condition leaves out the last vertex of a row, whose successor starts the next
            // row. The comma keeps both directions of the pair under the one if.
            if (p % side + 1 < side) e.push_back({v, v + 1, c}), e.push_back({v + 1, v, 2 * c});
            if (p + side < side * side) e.push_back({v, v + side, c}), e.push_back({v + side, v, 3 * c});
        }
        return e;
    };
    const mwSize n = 20 * 20 + 2;
    const struct {
        const char* name;
        bool whole;
        const char* engine;
        const char* work;
    } cases[] = {
        {"whole numbers", true, "flowPartition: search trees, ", " augmentations, "},
        {"fractions", false, "flowPartition: Dinic, ", " phases, "},
    };
    for (const auto& c : cases) {
        result one, three;
        const std::string a = traced_call(grid(c.whole), n, "1", one);
        const std::string b = traced_call(grid(c.whole), n, "3", three);
        // rfind with start 0 can only match at the beginning, so this tests that the line starts
        // with the engine's name.
        EXPECT_EQ(a.rfind(c.engine, 0), 0u) << c.name << ": " << a;
        EXPECT_NE(a.find(" 1 threads, "), std::string::npos) << c.name << ": " << a;
        EXPECT_NE(b.find(" 3 threads, "), std::string::npos) << c.name << ": " << b;
        EXPECT_NE(a.find(c.work), std::string::npos) << c.name << ": " << a;
        EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 1) << c.name << ": one line a call";
        std::uint64_t x, y;
        std::memcpy(&x, &one.val, 8);
        std::memcpy(&y, &three.val, 8);
        // The number of threads must change neither the bits of val nor, in the next check, a
        // label.
        EXPECT_EQ(x, y) << c.name;
        EXPECT_EQ(one.z, three.z) << c.name;
    }
    // Without the variable a call prints nothing.
    char path[] = "/tmp/flow_trace_XXXXXX";
    const int file = ::mkstemp(path);
    const int saved = ::dup(2);
    ::dup2(file, 2);
    call(inputs(sparse(n, n, grid(true)), scalar(1), scalar(static_cast<double>(n))));
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Seeking to the end returns the file's length, so 0 means that nothing was written.
    EXPECT_EQ(::lseek(file, 0, SEEK_END), 0);
    ::close(file);
    ::unlink(path);
}
#endif

// Networks the fuzzer found: the search-tree engine once read before its arc
// array on the first and never returned on the second.
TEST(FlowPartitionGateway, FuzzerFoundNetworksMatchTheProcedure) {
    // In both networks node 1 has a single outgoing arc, of 1 and 2, and the rest can carry that
    // much to node 6, so these are the flows. The first also holds the cycle 2 -> 4 -> 3 -> 2.
    const std::vector<std::vector<Entry>> cases = {
        {{0, 1, 1}, {1, 3, 1}, {1, 4, 4}, {4, 5, 5}, {3, 2, 1}, {2, 1, 1}},
        {{0, 1, 2}, {1, 3, 3}, {2, 4, 1}, {3, 4, 2}, {4, 5, 5}, {3, 2, 1}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Array m = sparse(6, 6, cases[k]);
        reference::graph g = reference::from_sparse(6, reinterpret_cast<const std::uint64_t*>(mxGetJc(m.get())),
                                                    reinterpret_cast<const std::uint64_t*>(mxGetIr(m.get())),
                                                    mxGetPr(m.get()));
        std::vector<unsigned char> labels;
        const double want = reference::min_cut(g, labels, 0, 5, mexapi::labelsSinkSide);
        const result r = call(inputs(std::move(m), scalar(1), scalar(6)));
        EXPECT_EQ(r.val, want) << "network " << k;
        EXPECT_EQ(r.z, std::vector<bool>(labels.begin(), labels.end())) << "network " << k;
    }
}

// The memory guard counts the network and Dinic's scratch (48 bytes per
// stored entry, 136 per node), the outputs and the search trees' labels, and
// refuses before anything is built or created.
TEST(FlowPartitionGateway, MemoryGuardRefusesANetworkThatCannotFit) {
    // 96 for the entries, 408 for the nodes, 8 for val, 3 for Z and 3 for the search trees'
    // labels: 518, the number in the expected message.
    const std::uint64_t need = 2 * 48 + 3 * 136 + 8 + 3 + 3;  // path3: 2 entries, 3 nodes
    // Nothing at all, and one byte too few: 0 and 517.
    for (std::uint64_t available : {std::uint64_t{0}, need - 1}) {
        const std::vector<Array> args = inputs(path3(), scalar(1), scalar(3));
        const std::size_t arrays = standin::liveArrays(), blocks = standin::liveBlocks();
        standin::setAvailableMemory(available);
        const standin::CallResult r = plugin().call(2, raw(args));
        // The override is shared by later calls, so it is lifted as soon as the call is over.
        standin::useMachineMemory();
        EXPECT_EQ(r.outcome, standin::Outcome::hostError);
        EXPECT_EQ(r.identifier, "MATLAB:flowPartition:outOfMemory");
        EXPECT_EQ(r.message, "The call needs 518 bytes of memory but only " +
                                 std::to_string(available) + " bytes is available.");
        EXPECT_TRUE(r.outputs.empty());
        EXPECT_EQ(r.strayBlocks, 0u);
        EXPECT_EQ(standin::liveArrays(), arrays);
        EXPECT_EQ(standin::liveBlocks(), blocks);
    }
    // Exactly the needed amount must be enough, which together with need - 1 above pins the limit
    // to the byte.
    standin::setAvailableMemory(need);
    const result r = call(inputs(path3(), scalar(1), scalar(3)));
    EXPECT_EQ(r.val, 1);
    // Capacities summing to 2^30 or more may take 64-bit search trees: 56 per entry.
    const std::vector<Array> wide = inputs(sparse(3, 3, {{0, 1, 1e9}, {1, 2, 2e9}}), scalar(1), scalar(3));
    // The sum of 3e9 is above 2^30, so each of the two entries counts 8 bytes more and the need
    // rises from 518 to 534. 533 must be refused and 534 accepted.
    standin::setAvailableMemory(need + std::uint64_t{2} * 8 - 1);
    EXPECT_EQ(plugin().call(2, raw(wide)).identifier, "MATLAB:flowPartition:outOfMemory");
    standin::setAvailableMemory(need + std::uint64_t{2} * 8);
    EXPECT_TRUE(plugin().call(2, raw(wide)).ok());
    standin::useMachineMemory();
}

TEST(FlowPartitionGateway, OutOfMemoryForTheOutputsLeavesNothing) {
    // With k = 2 the first allocation succeeds and the second fails, so what was already created
    // has to be released as well.
    for (std::size_t k : {1u, 2u}) {
        const std::vector<Array> args = inputs(path3(), scalar(1), scalar(3));
        const std::size_t arrays = standin::liveArrays();
        standin::failAllocation(k);
        const standin::CallResult r = plugin().call(2, raw(args));
        // Switches the failure off before the checks, so that no later allocation of the host is
        // hit.
        standin::failAllocation(0);
        EXPECT_EQ(r.outcome, standin::Outcome::hostError);
        EXPECT_EQ(r.message, "Out of memory.");
        EXPECT_TRUE(r.outputs.empty());
        EXPECT_EQ(standin::liveArrays(), arrays);
    }
}

}  // namespace
