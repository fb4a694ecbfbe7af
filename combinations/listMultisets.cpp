// listMultisets(n, k): every non-decreasing k-sequence of 0 ... n-1 in
// lexicographic order, one per column of a k-by-binom(n+k-1, k) double matrix.
#include "CombWithRep.h"
#include "arguments.h"
#include "choose.h"

#include <cstdint>

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    using namespace combinations;
    const char* const name = "listMultisets";

    // ---- check the arguments
    std::uint64_t n, k;
    readSizes(name, nlhs, nrhs, prhs, n, k);
    if (k == 0) fail(name, "inputNotDouble", "Second argument must be a positive integer.");
    if (n > UINT64_MAX - (k - 1)) failTooLarge(name);  // n + k - 1 would wrap
    const std::uint64_t count = choose(n + k - 1, k);  // an overflow leaves the entry uncaught
    if (n >= kSizeLimit || k >= kSizeLimit) failTooLarge(name);

    // ---- create the output
    double* out = createOutput(name, k, count, plhs);

    // ---- enumerate into it (nothing when n = 0: the empty k-by-0 matrix)
    fillMultisets(static_cast<unsigned int>(n), static_cast<unsigned int>(k), count, out);
}
