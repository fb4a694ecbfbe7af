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
