// listSubsets(n, k): every k-subset of 0 ... n-1 in lexicographic order, one
// per column of a k-by-binom(n, k) double matrix.
#include "CIdxComb.h"
#include "arguments.h"
#include "choose.h"

#include <cstdint>

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    using namespace combinations;
    const char* const name = "listSubsets";

    // ---- check the arguments
    std::uint64_t n, k;
    readSizes(name, nlhs, nrhs, prhs, n, k);
    if (k == 0) fail(name, "inputNotDouble", "Second argument must be a positive integer.");
    if (n < k) fail(name, "inputNotDouble", "Second argument must be smaller than first argument.");
    const std::uint64_t count = choose(n, k);  // an overflow leaves the entry uncaught
    if (n >= kSizeLimit) failTooLarge(name);

    // ---- create the output
    double* out = createOutput(name, k, count, plhs);

    // ---- enumerate into it
    fillSubsets(static_cast<unsigned int>(n), static_cast<unsigned int>(k), count, out);
}
