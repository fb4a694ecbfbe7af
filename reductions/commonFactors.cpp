// g = commonFactors(S): for each column of a real sparse double matrix, the
// greatest common divisor of its stored values truncated to 32-bit integers;
// 1 for a column that stores nothing or only values that truncate to 0.
#include "column_gcd.h"
#include "memory_guard.h"
#include "mexapi.h"

#include <cstdint>

namespace {

enum { IN_S, IN_END };
enum { OUT_G, OUT_MAX = 2 };

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs != IN_END)
        mexErrMsgIdAndTxt("MATLAB:factorScan:invalidNumInputs", "One input argument required.");
    if (nlhs > OUT_MAX) mexErrMsgIdAndTxt("MATLAB:factorScan:maxlhs", "Too many output arguments.");
    const mxArray* s = prhs[IN_S];
    if (!mxIsDouble(s))
        mexErrMsgIdAndTxt("MATLAB:factorScan:inputNotDouble", "Input argument must be of type double.");
    if (!mxIsSparse(s))
        mexErrMsgIdAndTxt("MATLAB:factorScan:inputNotSparse", "Input argument must be of format sparse.");
    if (mxGetNumberOfDimensions(s) != 2)
        mexErrMsgIdAndTxt("MATLAB:factorScan:inputNot2D", "Input argument must be two dimensional\n");

    const std::uint64_t n = mexapi::cols(s);
    const double* values = mxGetPr(s);
    const std::uint64_t* jc = mexapi::jc(s);
    if (mxGetPi(s) != nullptr)
        mexErrMsgIdAndTxt("MATLAB:factorScan:inputNotReal", "Input argument must be real.");

    // ---- the output must fit: one double per column (twice in Octave,
    // which copies it on return), however little the input stores
    mexapi::requireMemory(mexapi::MemoryNeed().output(n, sizeof(double)), "MATLAB:commonFactors:outOfMemory",
                          nullptr);

    // ---- create the output; the reduction writes straight into it
    plhs[OUT_G] = mxCreateNumericMatrix(1, n, mxDOUBLE_CLASS, mxREAL);
    reductions::column_gcd(n, jc, values, mxGetPr(plhs[OUT_G]));
}
