// selectSpectrum through the stand-in host: the order of the checks, the
// refused options and bounds, the selection codes and their bounds, full-size
// outputs, the upper triangle only, and the output slots the host provides.
#include "eigen_checks.h"
#include "gateway_support.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;
using namespace gateway_support;
using namespace eigen_checks;

// Calls selectSpectrum the way the host would and checks its refusals word for word and its
// results by independent measures. The tests build their arguments as Array objects,
// select_spectrum passes their addresses on with the number of outputs asked for, and the
// CallResult brings back outputs, message and counts of anything left behind. Refusals go to
// expectRefused; successful calls are measured by residual and orthonormality ratios, compared
// with known eigenvalues, or matched with another call. The arrays must outlive the call, since
// only pointers to them are passed.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The inputs are the matrix, the lower bound, the upper bound and the options, in that order; the
// outputs are the eigenvectors, the eigenvalues and the number found.
CallResult select_spectrum(int nlhs, const std::vector<const Array*>& in) {
    return call("selectSpectrum", nlhs, in);
}

// Code 2 makes the gateway read the bounds as values and code 3 as indices; with other codes it
// selects the whole spectrum.
Array options(double range, double abstol = 0) {
    return record({{"range", scalar(range)}, {"abstol", scalar(abstol)}});
}

}  // namespace

TEST(SpectrumSelectGateway, RefusesInTheOrderOfItsChecks) {
    // The order is 3, so 1 and 2 are valid both as values and as indices, and a case that uses
    // them fails only for the reason in its name.
    Array a = full(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3}), wide = full(2, 3);
    // sparseWide breaks two rules at once, and the expected message shows that squareness is
    // checked before sparsity. sparseSq leaves sparsity as the only fault.
    Array sparseWide = sparse(2, 3, {{0, 0, 1}}), sparseSq = sparse(3, 3, {{0, 0, 1}});
    // Both are 1-by-1 and so pass the check for a square matrix, which leaves the type as the
    // reason for the refusal.
    Array cplx = complexFull(1, 1, {1}, {1}), i32 = int32(1, 1, {1});
    // Four is the first index past the order. Given as both bounds it breaks the rule for each,
    // and the message about the lower index shows which is checked first.
    Array zero = scalar(0), one = scalar(1), two = scalar(2), four = scalar(4), nan = scalar(kNaN);
    Array none = empty();
    Array chr = str("x"), all = options(1), byValue = options(2), byIndex = options(3);
    Array noAbstol = record({{"range", scalar(1)}});
    Array noRange = record({{"abstol", scalar(0)}});
    // Lacks both fields, so the message tells which one is looked for first: abstol, then range.
    Array neither = record({{"jobz", scalar(1)}});
    Array emptyAbstol = record({{"range", scalar(1)}, {"abstol", empty()}});
    Array charRange = record({{"range", str("V")}, {"abstol", scalar(0)}});
    // The cases follow the order of the checks, and several break more than one rule to pin that
    // order. The first has too many inputs, too many outputs and a matrix that is not square, and
    // must be refused for its inputs. A new check belongs at its place in this sequence.
    const struct {
        std::string name;
        int nlhs;
        std::vector<const Array*> in;
        std::string message;
    } cases[] = {
        {"five inputs, four outputs", 4, {&wide, &wide, &wide, &wide, &wide}, "windowSpectrum: requires at most 4 input arguments."},
        {"four outputs", 4, {&a, &one, &two, &all}, "windowSpectrum: requires at most 3 output argument."},
        {"three inputs", 1, {&a, &one, &two}, "windowSpectrum: requires 4 input arguments."},
        {"no input", 1, {}, "windowSpectrum: requires 4 input arguments."},
        {"not square", 1, {&wide, &one, &two, &all}, "windowSpectrum: matrix must be square."},
        {"sparse, not square", 1, {&sparseWide, &one, &two, &all}, "windowSpectrum: matrix must be square."},
        {"sparse", 1, {&sparseSq, &one, &two, &all}, "windowSpectrum: sparse matrix not allowed."},
        {"complex", 1, {&cplx, &one, &two, &all}, "windowSpectrum: matrix must be real double."},
        {"int32", 1, {&i32, &one, &two, &all}, "windowSpectrum: matrix must be real double."},
        {"options not a record", 1, {&a, &one, &two, &one}, "windowSpectrum: options must be a struct with fields range and abstol."},
        {"neither field", 1, {&a, &one, &two, &neither}, "windowSpectrum: options must have a field abstol."},
        {"no abstol", 1, {&a, &one, &two, &noAbstol}, "windowSpectrum: options must have a field abstol."},
        {"no range", 1, {&a, &one, &two, &noRange}, "windowSpectrum: options must have a field range."},
        {"empty abstol", 1, {&a, &one, &two, &emptyAbstol}, "windowSpectrum: options.abstol must be a real double value."},
        {"char range", 1, {&a, &one, &two, &charRange}, "windowSpectrum: options.range must be a real double value."},
        {"empty lower bound", 1, {&a, &none, &two, &byValue}, "windowSpectrum: lower bound must be a real double value."},
        {"char upper bound", 1, {&a, &one, &chr, &byValue}, "windowSpectrum: upper bound must be a real double value."},
        {"equal bounds", 1, {&a, &two, &two, &byValue}, "windowSpectrum: upper bound must be greater than lower bound."},
        {"reversed bounds", 1, {&a, &two, &one, &byValue}, "windowSpectrum: upper bound must be greater than lower bound."},
        {"NaN bound", 1, {&a, &one, &nan, &byValue}, "windowSpectrum: upper bound must be greater than lower bound."},
        {"empty lower index", 1, {&a, &none, &two, &byIndex}, "windowSpectrum: lower index must be a real double value."},
        {"complex upper index", 1, {&a, &one, &cplx, &byIndex}, "windowSpectrum: upper index must be a real double value."},
        {"lower index 0", 1, {&a, &zero, &two, &byIndex}, "windowSpectrum: lower index must lie between 1 and the matrix order."},
        {"lower index above n", 1, {&a, &four, &four, &byIndex}, "windowSpectrum: lower index must lie between 1 and the matrix order."},
        {"lower index NaN", 1, {&a, &nan, &two, &byIndex}, "windowSpectrum: lower index must lie between 1 and the matrix order."},
        {"upper index below lower", 1, {&a, &two, &one, &byIndex}, "windowSpectrum: upper index must lie between the lower index and the matrix order."},
        {"upper index above n", 1, {&a, &one, &four, &byIndex}, "windowSpectrum: upper index must lie between the lower index and the matrix order."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(select_spectrum(c.nlhs, c.in), c.message);
    }
}

TEST(SpectrumSelectGateway, SelectsByCodeWithTruncatedCodesAndIndices) {
    const std::size_t n = 6;
    const std::vector<double> lambda = {-3, -1, 0.5, 2, 4, 7};
    const Matrix a = withSpectrum(lambda, 4);
    // Rounding errors grow with the order and the size of the entries, so the allowed difference
    // is scaled by n, the machine precision and the norm of the matrix.
    const double tol = kRatioBound * n * eps() * frobenius(a.data(), n * n);
    Array in = full(n, n, poisonLower(a, n));
    // Kept as bytes because the poisoned triangle holds NaN, which never compares equal to itself
    // as a double.
    const auto before = bytes(in.get());
    Array none = empty();
    // As indices 2.9 and 4.2 are cut to 2 and 4, which select -1, 0.5 and 2. Rounding to nearest
    // would start at 3 and lose the -1.
    Array lowerIndex = scalar(2.9), upperIndex = scalar(4.2), lowerValue = scalar(-0.5), upperValue = scalar(2.5);
    const struct {
        double code;
        const Array *lower, *upper;
        std::vector<double> selected;
    } cases[] = {
        {1, &none, &none, lambda}, {0, &none, &none, lambda}, {4, &none, &none, lambda},
        {-1, &none, &none, lambda}, {kNaN, &none, &none, lambda},
        {2, &lowerValue, &upperValue, {0.5, 2}},  // (-0.5, 2.5]
        {2.7, &lowerValue, &upperValue, {0.5, 2}},
        {3, &lowerIndex, &upperIndex, {-1, 0.5, 2}},  // indices 2 to 4
        {3.99, &lowerIndex, &upperIndex, {-1, 0.5, 2}},
        {2, &upperValue, &lowerIndex, {}},  // (2.5, 2.9] holds none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Array opts = options(c.code);
        CallResult r = select_spectrum(3, {&in, c.lower, c.upper, &opts});
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.strayArrays, 0u);
        EXPECT_EQ(r.strayBlocks, 0u);  // the copy and the three workspaces released
        // The outputs keep their full size even when fewer eigenvalues are selected. Only the
        // first m columns and values are checked below; nothing is required of the rest.
        expectFullDouble(r.out(0), n, n);
        expectFullDouble(r.out(1), n, 1);
        expectFullDouble(r.out(2), 1, 1);
        const std::size_t m = c.selected.size();
        // Must stop the test on a mismatch, because the loop and the ratios below read m results
        // and would otherwise compare entries that were not selected.
        ASSERT_EQ(mxGetScalar(r.out(2)), static_cast<double>(m));
        const double* z = mxGetPr(r.out(0));
        const double* w = mxGetPr(r.out(1));
        for (std::size_t j = 0; j < m; ++j) EXPECT_NEAR(w[j], c.selected[j], tol);
        EXPECT_LT(residualRatio(a, n, z, w, m), kRatioBound);
        EXPECT_LT(orthonormalityRatio(z, n, m), kRatioBound);
    }
    // Checked once after the whole loop, so a change made to the input by one of the calls would
    // show.
    EXPECT_EQ(bytes(in.get()), before);
}

TEST(SpectrumSelectGateway, OrderZeroOneSlotAndUnusedFields) {
    // Order 0: empty outputs and no solver call, whatever the selection.
    Array none = empty(), opts = options(3);
    // The bounds are read before the early return for order 0, so an empty index is refused even
    // though there is nothing to select.
    expectRefused(select_spectrum(3, {&none, &none, &none, &opts}),  // still read for code 3
                  "windowSpectrum: lower index must be a real double value.");
    // 5 and 1 are reversed and beyond a matrix of order 0, yet accepted: the range checks on
    // indices do not apply there, only the check that each is a real double value.
    Array five = scalar(5), one = scalar(1);
    CallResult r0 = select_spectrum(3, {&none, &five, &one, &opts});
    ASSERT_TRUE(r0.ok()) << r0.message;
    expectFullDouble(r0.out(0), 0, 0);
    expectFullDouble(r0.out(1), 0, 1);
    EXPECT_EQ(mxGetScalar(r0.out(2)), 0.0);

    // A field "jobz" does not switch the eigenvectors off; a negative abstol
    // means the solver's default.
    const std::size_t n = 40;
    const Matrix a = randomSymmetric(n, 8);
    Array in = full(n, n, a);
    // abstol comes before range here and jobz stands between them, so the fields have to be found
    // by name and not by position.
    Array withJobz = record({{"abstol", scalar(-1)}, {"jobz", scalar(0)}, {"range", scalar(1)}});
    CallResult r = select_spectrum(3, {&in, &none, &none, &withJobz});
    ASSERT_TRUE(r.ok()) << r.message;
    // All 40 pairs must be found before the ratio below reads n columns and n values.
    ASSERT_EQ(mxGetScalar(r.out(2)), static_cast<double>(n));
    EXPECT_LT(residualRatio(a, n, mxGetPr(r.out(0)), mxGetPr(r.out(1)), n), kRatioBound);

    // One slot (nlhs 0 or 1): the same Z, with W kept in scratch.
    for (int nlhs : {0, 1}) {
        // Asking for 0 outputs still yields one, as the host keeps the first result of a call
        // whose value is not assigned.
        CallResult one = select_spectrum(nlhs, {&in, &none, &none, &withJobz});
        ASSERT_TRUE(one.ok()) << one.message;
        EXPECT_EQ(one.strayBlocks, 0u);  // W's scratch too
        ASSERT_EQ(one.outputs.size(), 1u);
        // The same bytes, not merely close values: the number of slots may change where W is
        // stored but not how Z is computed.
        EXPECT_EQ(bytes(one.out(0)), bytes(r.out(0)));
    }
    CallResult two = select_spectrum(2, {&in, &none, &none, &withJobz});
    ASSERT_TRUE(two.ok()) << two.message;
    ASSERT_EQ(two.outputs.size(), 2u);
    EXPECT_EQ(bytes(two.out(1)), bytes(r.out(1)));
}

// A tolerance or an upper-triangle entry that is NaN or Inf is refused
// before the solver runs; very large entries are ordinary input.
TEST(SpectrumSelectGateway, NonFiniteToleranceAndMatrixAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    Array a = full(2, 2, {2, 1, 1, 2}), one = scalar(1), two = scalar(2);
    // Indices 1 and 2 are valid for this matrix of order 2, so the tolerance is the only thing to
    // refuse. The negative infinity shows that being negative, which means the default for -1,
    // does not excuse it.
    for (double abstol : {inf, -inf, kNaN}) {
        Array opts = options(3, abstol);
        expectRefused(select_spectrum(3, {&a, &one, &two, &opts}), "windowSpectrum: options.abstol must be finite.");
    }
    Array all = options(1);
    // Elements are stored column by column, so the bad entry is in turn the first diagonal one,
    // the one above the diagonal and the last diagonal one: the whole upper triangle of a 2-by-2
    // matrix.
    for (const std::vector<double>& values :
         {std::vector<double>{kNaN, 1, 1, 2}, {1, 1, inf, 2}, {1, 1, 1, kNaN}}) {
        Array bad = full(2, 2, values);
        expectRefused(select_spectrum(3, {&bad, &one, &two, &all}),
                      "windowSpectrum: matrix must not contain NaN or Inf.");
    }
    std::vector<double> nans(std::size_t{40} * 40, kNaN);
    Array allNaN = full(40, 40, nans);
    expectRefused(select_spectrum(3, {&allNaN, &one, &two, &all}),
                  "windowSpectrum: matrix must not contain NaN or Inf.");
    // The NaN is the second element, below the diagonal, and must be ignored. What is left is a
    // diagonal matrix whose two entries are finite but add up to infinity, so a check that merely
    // summed the entries would refuse it wrongly.
    Array huge = full(2, 2, {1e308, kNaN, 0, std::numeric_limits<double>::max()});
    CallResult r = select_spectrum(3, {&huge, &one, &two, &all});
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_DOUBLE_EQ(mxGetPr(r.out(1))[0], 1e308);
}

// The memory guard counts Z, W, m, the copy of A and the three workspaces
// (the real one dsyevx's documented minimum, 8n).
TEST(SpectrumSelectGateway, MemoryGuardRefusesBeforeAnythingIsCreated) {
    Array a = full(3, 3, {2, 1, 0, 1, 2, 1, 0, 1, 2}), one = scalar(1), two = scalar(2), all = options(1);
    // For n = 3, Z and the copy of A take 9 doubles each, W takes 3 and m one. The workspaces add
    // 8n doubles, 5n integers and n integers, with 8 bytes counted for each integer.
    const std::uint64_t need = 72 + 24 + 8 + 72 + 24 * 8 + 15 * 8 + 3 * 8;  // 512
    ASSERT_TRUE(select_spectrum(3, {&a, &one, &two, &all}).ok());  // the library's buffer is there
    // One byte short must be refused, and exactly 512 bytes, set further down, must be accepted.
    standin::setAvailableMemory(need - 1);
    CallResult refused = select_spectrum(3, {&a, &one, &two, &all});
    // From here on the checks let the test continue after a failure. One that returned early would
    // skip the reset at the end and leave the small limit in force for later tests.
    EXPECT_EQ(refused.identifier, "MATLAB:selectSpectrum:outOfMemory");
    EXPECT_EQ(refused.message, "windowSpectrum: the call needs 512 bytes of memory but only 511 bytes is available.");
    EXPECT_TRUE(refused.outputs.empty());
    EXPECT_EQ(refused.strayArrays, 0u);
    EXPECT_EQ(refused.strayBlocks, 0u);
    standin::setAvailableMemory(need);
    EXPECT_TRUE(select_spectrum(3, {&a, &one, &two, &all}).ok());
    standin::useMachineMemory();
}

// An array of more dimensions is read as its rows by the product of its other
// dimensions, elements in storage order: 2-by-1-by-2 is the 2-by-2 matrix of
// the same elements, with 2-by-2 and 2-by-1 outputs; 2-by-2-by-2 is not square.
TEST(SpectrumSelectGateway, ArraysOfMoreDimensionsAreRowsByTheRest) {
    Array nd = ndArray({2, 1, 2}, {2, 1, 1, 2}), A = full(2, 2, {2, 1, 1, 2}), cube = ndArray({2, 2, 2});
    Array none = empty(), all = record({{"range", scalar(1)}, {"abstol", scalar(0)}});
    // The second call, on the plain 2-by-2 matrix with the same elements, provides the reference.
    CallResult r = select_spectrum(3, {&nd, &none, &none, &all}), ref = select_spectrum(3, {&A, &none, &none, &all});
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_TRUE(ref.ok()) << ref.message;
    EXPECT_EQ(dims(r.out(0)), (std::vector<mwSize>{2, 2}));
    EXPECT_EQ(dims(r.out(1)), (std::vector<mwSize>{2, 1}));
    // Exact equality is expected because both calls hand the solver the same numbers in the same
    // order.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(values(r.out(k)), values(ref.out(k))) << "output " << k + 1;
    // 2-by-2-by-2 reads as 2 rows by 4 columns.
    expectRefused(select_spectrum(3, {&cube, &none, &none, &all}), "windowSpectrum: matrix must be square.");
}
