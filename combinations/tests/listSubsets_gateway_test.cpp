// listSubsets through the stand-in host: the subsets against a plain
// transcription, the output slots, every check in its order, the overflow
// of choose, and the host's and the memory guard's refusals.
#include "combinations_gateway.h"

namespace {

using namespace combinations_gateway;

const Plugin& subsetsPlugin() { return testing_gateway::plugin("listSubsets"); }

TEST(ListSubsetsGateway, ColumnsAreTheSubsetsInLexicographicOrder) {
    // Read in pairs, the columns are 01, 02, 03, 12, 13, 23. The next call must give the same
    // matrix, since 4.9 and 2.2 are cut off to 4 and 2.
    expectMatrix(callWith(subsetsPlugin(), 4, 2), 2, 6, {0, 1, 0, 2, 0, 3, 1, 2, 1, 3, 2, 3});
    expectMatrix(callWith(subsetsPlugin(), 4.9, 2.2), 2, 6, {0, 1, 0, 2, 0, 3, 1, 2, 1, 3, 2, 3});
    expectMatrix(callWith(subsetsPlugin(), 3, 3), 3, 1, {0, 1, 2});
    expectMatrix(callWith(subsetsPlugin(), 1, 1), 1, 1, {0});
    expectMatrix(callWith(subsetsPlugin(), 5, 1), 1, 5, {0, 1, 2, 3, 4});
    std::vector<double> iota(67);
    for (int i = 0; i < 67; ++i) iota[i] = i;
    // The only subset is the full set. 67 is the last k = n that works, as 68 and 68 must overflow
    // further down.
    expectMatrix(callWith(subsetsPlugin(), 67, 67), 67, 1, iota);
    // Hand-written binomials, such as 20 * 19 / 2 = 190, check the number of columns apart from
    // the recursive reference.
    struct Case {
        unsigned n, k, count;
    } cases[] = {{6, 3, 20}, {9, 4, 126}, {12, 6, 924}, {20, 2, 190}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.k);
        expectMatrix(callWith(subsetsPlugin(), c.n, c.k), c.k, c.count, expected(false, c.n, c.k));
    }
}

TEST(ListSubsetsGateway, ComplexAndSparseScalarsCountByTheirValue) {
    expectScalarForms(subsetsPlugin(), "listSubsets", false);
}

TEST(ListSubsetsGateway, OutputSlotsFollowTheRequestedCount) { expectOutputSlots(subsetsPlugin()); }

TEST(ListSubsetsGateway, ChecksInOrderWithIdentifierAndMessage) {
    std::vector<Failure> failures = sharedFailures();
    // k above n is an error for subsets, whereas multisets allow it. In the last two rows NaN and
    // -Inf become n = 0, which is below k.
    failures.push_back(onScalars(2, 3, "inputNotDouble", kSmaller));
    failures.push_back(onScalars(0, 1, "inputNotDouble", kSmaller));
    failures.push_back(onScalars(kNaN, 2, "inputNotDouble", kSmaller));
    failures.push_back(onScalars(-kInf, 1, "inputNotDouble", kSmaller));
    expectFailures("listSubsets", subsetsPlugin(), failures);
}

TEST(ListSubsetsGateway, OverflowInChooseLeavesTheEntryAsAnException) {
    expectFailure(callWith(subsetsPlugin(), 68, 68), Outcome::exception, "", kOverflow);
    // binom(68, 31) is about 2.2e19 and so exceeds 2^64, about 1.8e19.
    expectFailure(callWith(subsetsPlugin(), 68, 31), Outcome::exception, "", kOverflow);
    // choose runs before the 32-bit limit is checked.
    expectFailure(callWith(subsetsPlugin(), kTwo32 * 4, kTwo32 * 2), Outcome::exception, "", kOverflow);
}

TEST(ListSubsetsGateway, OutputsTheHostCannotCreateAreHostErrors) {
    withHostLimitsOnly([] {
        // binom(4e6, 3) > 2^63: 3 * count * 8 bytes overflows 64 bits.
        expectFailure(callWith(subsetsPlugin(), 4e6, 3), Outcome::hostError, "MATLAB:array:SizeLimitExceeded",
                      "Requested array exceeds the maximum possible variable size.");
        // One row of 2^32 - 1 doubles is just under 2^35 bytes: a valid size, so the refusal must
        // be for memory and not for the size limit.
        expectFailure(callWith(subsetsPlugin(), kTwo32 - 1, 1), Outcome::hostError, "MATLAB:nomem",
                      "Out of memory.");
    });
}

TEST(ListSubsetsGateway, MemoryGuardRefusesWhatCannotFit) {
    // One index per column: 2^31 * 8 bytes of output plus 4 for the enumerator give 17179869188.
    expectMemoryGuard(subsetsPlugin(), "listSubsets", 2147483648.0, 1, 17179869188u, "17.2 GB");
    // choose(1000, 2) = 499500 columns of two doubles, plus two 4-byte values, make 7992008 bytes,
    // shown as 8.0 MB.
    expectMemoryGuard(subsetsPlugin(), "listSubsets", 1000, 2, 2 * 499500 * 8 + 8, "8.0 MB");
}

}  // namespace
