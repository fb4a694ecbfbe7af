// Reading and checking gateway arguments: the pieces several gateways share.
// Each reader either returns what it read or ends the call with the message
// it is given (mexErrMsgTxt), so a gateway keeps its own messages and the
// order of its checks.
#ifndef MEXAPI_ARGUMENTS_H
#define MEXAPI_ARGUMENTS_H

#include "mexapi.h"

#include <cstdint>

namespace mexapi {

// The first element of a, which must be a non-empty full real double array;
// otherwise the call ends with `invalid`.
inline double firstDouble(const mxArray* a, const char* invalid) {
    if (!isFullRealDouble(a) || numel(a) == 0) mexErrMsgTxt(invalid);
    return mxGetPr(a)[0];
}

// The first element of field `name` of record element 0, which must exist
// (else the call ends with `missing`) and be a non-empty full real double
// array (else `invalid`).
inline double fieldDouble(const mxArray* record, const char* name, const char* missing, const char* invalid) {
    const mxArray* field = mxGetField(record, 0, name);
    if (!field) mexErrMsgTxt(missing);
    return firstDouble(field, invalid);
}

// A vector flag given as a double selects eigenvectors when, truncated
// toward zero, it is exactly 1 (NaN and every other value: eigenvalues only).
inline bool wantsVectors(double flag) { return flag >= 1.0 && flag < 2.0; }

// An m-by-n full real double matrix of zeros, for an output. Octave (7.3)
// copies the data of an array made by mxCreateDoubleMatrix into an array of
// its own when the call returns (as long again as the zero-fill: 19 ms for
// 2000-by-2000, 71 ms for 4000-by-4000), but takes back an array it made
// itself as it is; so under Octave the matrix is made by the builtin zeros
// (through builtin, past any zeros of the user's), whose data the plug-in
// then writes through mxGetPr like any output's. An error there (caught:
// out of memory, or a `builtin` of the user's on the path that fails) or
// anything but the array asked for falls back to mxCreateDoubleMatrix.
// Every other host: mxCreateDoubleMatrix. Like it, it can end the call (out
// of memory).
inline mxArray* zeroMatrix(std::uint64_t m, std::uint64_t n) {
#if defined(MEXAPI_HOST_OCTAVE)
    mxArray* in[3] = {mxCreateString("zeros"), mxCreateDoubleScalar(static_cast<double>(m)),
                      mxCreateDoubleScalar(static_cast<double>(n))};
    mxArray* out[1] = {nullptr};
    mxArray* error = mexCallMATLABWithTrap(1, out, 3, in, "builtin");
    for (mxArray* a : in) mxDestroyArray(a);
    if (!error && out[0] && isFullRealDouble(out[0]) && rows(out[0]) == m && cols(out[0]) == n &&
        (numel(out[0]) == 0 || mxGetPr(out[0])))
        return out[0];
    if (error) mxDestroyArray(error);
    if (out[0]) mxDestroyArray(out[0]);
#endif
    return mxCreateDoubleMatrix(m, n, mxREAL);
}

// Where a solver writes its n eigenvalues: the requested output's values, or
// host scratch when the output was not requested (the host may provide fewer
// slots than outputs). Free with releaseEigenvalues.
inline double* eigenvalueStore(mxArray* output, std::uint64_t n) {
    return output ? mxGetPr(output) : static_cast<double*>(mxCalloc(n, sizeof(double)));
}
inline void releaseEigenvalues(mxArray* output, double* values) {
    if (!output) mxFree(values);
}

}  // namespace mexapi

#endif
