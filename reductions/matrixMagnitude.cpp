// r = matrixMagnitude(A): the Frobenius norm of a real full or sparse matrix,
// the square root of the sum of the squares of its elements (of the real
// part, for complex input).
#include "mexapi.h"
#include "sum_squares.h"

#include <cmath>
#include <cstdint>

namespace {

enum { IN_A, IN_END };
enum { OUT_R, OUT_END };

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs > IN_END) mexErrMsgTxt("magnitudeOf: requires at most 1 input arguments.");
    if (nlhs > OUT_END) mexErrMsgTxt("magnitudeOf: requires at most 1 output argument.");
    if (nrhs < IN_END) mexErrMsgTxt("magnitudeOf: requires 1 input argument.");
    const mxArray* a = prhs[IN_A];
    // Only a double array's data may be read as doubles.
    if (!mxIsDouble(a)) mexErrMsgTxt("magnitudeOf: input must be of type double.");

    const std::uint64_t m = mexapi::rows(a);
    const std::uint64_t n = mexapi::cols(a);
    const double* values = mxGetPr(a);
    const std::uint64_t* jc = mxIsSparse(a) ? mexapi::jc(a) : nullptr;

    // ---- create the output
    plhs[OUT_R] = mxCreateDoubleMatrix(1, 1, mxREAL);

    // ---- sum
    const double sum = jc ? reductions::sum_squares_sparse(n, jc, values)
                          : reductions::sum_squares_dense(m, n, values);
    mxGetPr(plhs[OUT_R])[0] = std::sqrt(sum);
}
