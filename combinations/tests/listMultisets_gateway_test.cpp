// listMultisets through the stand-in host: the multisets against a plain
// transcription, the output slots, every check in its order, the overflow
// of choose, and the host's and the memory guard's refusals.
#include "combinations_gateway.h"

namespace {

using namespace combinations_gateway;

const Plugin& multisetsPlugin() { return testing_gateway::plugin("listMultisets"); }

TEST(ListMultisetsGateway, ColumnsAreTheMultisetsInLexicographicOrder) {
    // The flat list is read in pairs, one column each: 00, 01, 02, 11, 12, 22, which makes
    // choose(3 + 2 - 1, 2) = 6 columns.
    expectMatrix(callWith(multisetsPlugin(), 3, 2), 2, 6, {0, 0, 0, 1, 0, 2, 1, 1, 1, 2, 2, 2});
    expectMatrix(callWith(multisetsPlugin(), 2, 3), 3, 4, {0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1});
    expectMatrix(callWith(multisetsPlugin(), 1, 4), 4, 1, {0, 0, 0, 0});
    expectMatrix(callWith(multisetsPlugin(), 4, 1), 1, 4, {0, 1, 2, 3});
    // Zero values give no columns, but the result is still a matrix with k rows and not an error.
    expectMatrix(callWith(multisetsPlugin(), 0, 3), 3, 0, {});
    expectMatrix(callWith(multisetsPlugin(), 0, 1), 1, 0, {});
    // Both sizes are cut off to 3 and 2, so the matrix equals the first one.
    expectMatrix(callWith(multisetsPlugin(), 3.7, 2.9), 2, 6, {0, 0, 0, 1, 0, 2, 1, 1, 1, 2, 2, 2});
    struct Case {
        unsigned n, k, count;
    } cases[] = {{5, 3, 35}, {3, 7, 36}, {10, 4, 715}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.k);
        expectMatrix(callWith(multisetsPlugin(), c.n, c.k), c.k, c.count, expected(true, c.n, c.k));
    }
}

TEST(ListMultisetsGateway, ComplexAndSparseScalarsCountByTheirValue) {
    expectScalarForms(multisetsPlugin(), "listMultisets", true);
}

TEST(ListMultisetsGateway, OutputSlotsFollowTheRequestedCount) { expectOutputSlots(multisetsPlugin()); }

TEST(ListMultisetsGateway, ChecksInOrderWithIdentifierAndMessage) {
    std::vector<Failure> failures = sharedFailures();
    // n + k - 1 reaches 2^64.
    failures.push_back(onScalars(kTwo64 - 2048, 4096, "inputTooLarge", kTooLarge));
    // The sum 2^64 - 2048 + 2049 - 1 is exactly 2^64, the first value that no longer fits in 64
    // bits.
    failures.push_back(onScalars(kTwo64 - 2048, 2049, "inputTooLarge", kTooLarge));
    // n = 0 needs no enumeration, but k must still fit the enumerator.
    failures.push_back(onScalars(0, kTwo32, "inputTooLarge", kTooLarge));
    expectFailures("listMultisets", multisetsPlugin(), failures);
}

TEST(ListMultisetsGateway, OverflowInChooseLeavesTheEntryAsAnException) {
    // n + k - 1 is 68 in both calls. The first count, binom(68, 34), exceeds 2^64; the second is
    // only 1 and must still be reported as overflow.
    expectFailure(callWith(multisetsPlugin(), 35, 34), Outcome::exception, "", kOverflow);
    expectFailure(callWith(multisetsPlugin(), 1, 68), Outcome::exception, "", kOverflow);
}

TEST(ListMultisetsGateway, OutputsTheHostCannotCreateAreHostErrors) {
    withHostLimitsOnly([] {
        // binom(4e6 + 2, 3) > 2^63: 3 * count * 8 bytes overflows 64 bits.
        expectFailure(callWith(multisetsPlugin(), 4e6, 3), Outcome::hostError, "MATLAB:array:SizeLimitExceeded",
                      "Requested array exceeds the maximum possible variable size.");
        // About 2^60 / 6 columns of 24 bytes make roughly 2^62 bytes. The size fits in 64 bits, so
        // the host reports lack of memory instead of the size limit.
        expectFailure(callWith(multisetsPlugin(), 1 << 20, 3), Outcome::hostError, "MATLAB:nomem",
                      "Out of memory.");
    });
}

TEST(ListMultisetsGateway, MemoryGuardRefusesWhatCannotFit) {
    // 2^31 columns of one double, plus 4 bytes for the enumerator's single value: 2^31 * 8 + 4 =
    // 17179869188.
    expectMemoryGuard(multisetsPlugin(), "listMultisets", 2147483648.0, 1, 17179869188u, "17.2 GB");
    // The count is choose(1001, 2) = 500500, against 499500 without repetition.
    expectMemoryGuard(multisetsPlugin(), "listMultisets", 1000, 2, 2 * 500500 * 8 + 8, "8.0 MB");
}

}  // namespace
