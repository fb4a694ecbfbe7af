/*
 * Calls the matrixMagnitude plug-in through its gateway and checks refusals, norms, empty shapes
 * and rounding. A helper makes each successful call, verifies that a real full 1-by-1 double comes
 * back, and returns its value. Where the sign of zero or the last bit matters, results are
 * compared as bit patterns instead of with ==. Dense and sparse inputs take different loops behind
 * the gateway, so most value checks are made in both forms.
 */
#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;
using standin::CallResult;
using standin::Outcome;

const standin::Plugin& plugin() { return testing_gateway::plugin("matrixMagnitude"); }

// The one value of a successful call, after checking the output's form.
double norm(const std::vector<const mxArray*>& in, int nlhs = 1) {
    CallResult r = plugin().call(nlhs, in);
    EXPECT_TRUE(r.ok()) << r.message;
    // NaN equals no number, so a caller's equality check fails too instead of passing on a made-up
    // value.
    if (!r.ok()) return std::nan("");
    const mxArray* out = r.out(0);
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(mxIsDouble(out) && !mxIsSparse(out) && mxGetPi(out) == nullptr);
    EXPECT_EQ(dims(out), (std::vector<mwSize>{1, 1}));
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);
    return mxGetPr(out)[0];
}

// Stricter than ==, which treats +0.0 and -0.0 as equal; copying the bytes avoids reading a double
// through an integer pointer.
bool sameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

TEST(MatrixMagnitudeGateway, RefusesBadCallsInOrder) {
    const std::string tooManyIn = "magnitudeOf: requires at most 1 input arguments.";
    const std::string tooManyOut = "magnitudeOf: requires at most 1 output argument.";
    const std::string noInput = "magnitudeOf: requires 1 input argument.";
    const std::string notDouble = "magnitudeOf: input must be of type double.";
    Array a = full(1, 2, {3, 4});
    Array text = str("ab");
    struct Case {
        const char* name;
        int nlhs;
        std::vector<const mxArray*> in;
        std::string message;
    };
    // Too many inputs is reported first, then too many outputs, then a missing input, and the
    // class last. Hence no input with two outputs complains about the outputs, and so does the
    // char input.
    const std::vector<Case> cases = {
        {"two inputs", 1, {a.get(), a.get()}, tooManyIn},
        {"two inputs, two outputs", 2, {a.get(), a.get()}, tooManyIn},
        {"two outputs", 2, {a.get()}, tooManyOut},
        {"no input", 1, {}, noInput},
        {"no input, no output", 0, {}, noInput},
        {"no input, two outputs", 2, {}, tooManyOut},
        {"a char input, two outputs", 2, {text.get()}, tooManyOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_gateway::expectRefused(plugin().call(c.nlhs, c.in), "", c.message);
    }

    // Read as doubles, the two singles would take 16 bytes from an 8-byte buffer, so the class
    // must be checked before the data is touched. The sparse logical shows that sparsity does not
    // bypass that check.
    Array s = single(1, 2, {3, 4});
    Array i = int32(1, 2, {3, 4});
    Array u = uint8(2, 2, {1, 2, 3, 4});
    Array l = logical(1, 2, {true, true});
    Array sl = sparseLogical(3, 3, {{0, 0}, {2, 1}});
    Array rec = record({{"x", scalar(1)}});
    for (const mxArray* in : {s.get(), i.get(), u.get(), l.get(), sl.get(), text.get(), rec.get()}) {
        SCOPED_TRACE(mxGetClassID(in));
        testing_gateway::expectRefused(plugin().call(1, {in}), "", notDouble);
    }
}

TEST(MatrixMagnitudeGateway, NormOfFullAndSparseInput) {
    // Column-major, so this is [1 2; 3 4]: 1 + 9 + 4 + 16 = 30, whose square root is expected in
    // all three calls.
    Array m = full(2, 2, {1, 3, 2, 4});
    EXPECT_EQ(norm(args(m)), 5.477225575051661);
    EXPECT_EQ(norm(args(m), 0), 5.477225575051661);  // created without a requested output
    Array sp = sparse(2, 2, {{0, 0, 1}, {1, 0, 3}, {0, 1, 2}, {1, 1, 4}});
    EXPECT_EQ(norm(args(sp)), 5.477225575051661);
    Array neg = row({-3, 4});
    EXPECT_EQ(norm(args(neg)), 5.0);
    // The second page must be counted as well: 9 + 0 + 0 + 16 = 25. Stopping after the first page
    // would give 3.
    Array nd = ndArray({2, 1, 2}, {3, 0, 0, 4});
    EXPECT_EQ(norm(args(nd)), 5.0);
    Array withNaN = sparse(4, 4, {{0, 0, std::numeric_limits<double>::infinity()}, {3, 3, std::nan("")}});
    EXPECT_TRUE(std::isnan(norm(args(withNaN))));
    // The square, 1e310, exceeds the double range, and the sum is not scaled to avoid that, so
    // infinity is the expected result although the norm itself would fit.
    Array huge = sparse(3, 3, {{1, 1, 1e155}});
    EXPECT_EQ(norm(args(huge)), std::numeric_limits<double>::infinity());
}

// Only the real part is read, through the same values a real input has.
TEST(MatrixMagnitudeGateway, ComplexInputGivesTheNormOfItsRealPart) {
    // Including the imaginary parts would add 20000 to the sum of 25.
    Array c = complexFull(1, 2, {3, 4}, {100, 100});
    EXPECT_EQ(norm(args(c)), 5.0);
    Array cs = sparse(3, 2, {{0, 0, 3}, {2, 1, 4}}, true);
    mxGetPi(cs.get())[0] = 7;
    EXPECT_EQ(norm(args(cs)), 5.0);
}

TEST(MatrixMagnitudeGateway, EmptyShapesGiveZero) {
    for (auto [m, n] : {std::pair<mwSize, mwSize>{0, 0}, {0, 5}, {5, 0}}) {
        SCOPED_TRACE(testing::Message() << m << "-by-" << n);
        Array e = empty(m, n);
        Array se = sparse(m, n, {});
        // The sum starts at +0.0 and its square root keeps that sign, so a negative zero would
        // fail here.
        EXPECT_TRUE(sameBits(norm(args(e)), 0.0));
        EXPECT_TRUE(sameBits(norm(args(se)), 0.0));
    }
    Array noneStored = sparse(4, 6, {});
    EXPECT_TRUE(sameBits(norm(args(noneStored)), 0.0));
}

// A sparse matrix, with stored zeros, and its full form give the same bits.
TEST(MatrixMagnitudeGateway, SparseAndFullFormAgreeToTheBit) {
    const mwSize m = 40, n = 25;
    std::vector<double> a(m * n, 0.0);
    std::vector<Entry> entries;
    unsigned x = 12345;
    for (mwSize j = 0; j < n; ++j) {
        for (mwSize i = 0; i < m; ++i) {
            x = x * 1103515245u + 12345u;
            // Skipped positions are zero in the full array and absent from the entries, while the
            // multiples of 5 below become stored zeros. Neither kind changes the running sum.
            if (x % 3 == 0) continue;
            // The integer has at most 24 bits, so its square is exact in a double. Rounding
            // therefore happens in the additions, whose widely spread magnitudes make the result
            // depend on their order.
            double v = (x % 5 == 0) ? 0.0 : std::ldexp(static_cast<double>(x >> 8), -static_cast<int>(x % 40));
            a[i + j * m] = v;
            entries.push_back({i, j, v});
        }
    }
    Array f = full(m, n, a);
    Array s = sparse(m, n, entries);
    const double fromFull = norm(args(f));
    EXPECT_TRUE(sameBits(norm(args(s)), fromFull));
    // Rules out agreement merely because both norms are zero.
    EXPECT_GT(fromFull, 0.0);
}

}  // namespace
