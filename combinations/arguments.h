// Argument reading and output creation shared by the listSubsets and
// listMultisets gateways, which check their calls the same way up to k.
// What depends on the host (its size type) lives in mexapi.h.
#ifndef COMBINATIONS_ARGUMENTS_H
#define COMBINATIONS_ARGUMENTS_H

#include "memory_guard.h"
#include "mexapi.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace combinations {

enum { IN_N, IN_K, IN_END };
enum { OUT_C, OUT_MAX = 2 };

// The enumerators step unsigned 32-bit values.
constexpr std::uint64_t kSizeLimit = std::uint64_t{1} << 32;

// Ends the call with the identifier "MATLAB:<function>:<reason>". The
// identifier lives on the stack: a host may leave by longjmp.
[[noreturn]] inline void fail(const char* function, const char* reason, const char* message) {
    char id[96];
    std::snprintf(id, sizeof id, "MATLAB:%s:%s", function, reason);
    mexErrMsgIdAndTxt(id, message);
    std::abort();  // not reached: Octave's declaration lacks [[noreturn]]
}

[[noreturn]] inline void failTooLarge(const char* function) {
    fail(function, "inputTooLarge", "Input arguments must be smaller than 2^32.");
}

// Truncation toward zero. NaN and negative values give 0, which the checks of
// k and n then answer; +Inf and values of 2^64 or more have no unsigned
// 64-bit value and give false.
inline bool truncateToCount(double x, std::uint64_t& out) {
    if (!(x > 0)) {
        out = 0;
        return true;
    }
    if (x >= 18446744073709551616.0) return false;
    out = static_cast<std::uint64_t>(x);
    return true;
}

// The value of a 1-by-1 double array as the gateways read it: its first
// real element; for a sparse one its stored value, or 0 when it stores
// none (whatever its storage holds beyond the stored entries).
inline double scalarValue(const mxArray* a) {
    if (mxIsSparse(a) && mexapi::jc(a)[1] == 0) return 0.0;
    return mxGetPr(a)[0];
}

// The checks common to both gateways, in their order: input count, output
// count, class, shape, then n and k read from the first elements.
inline void readSizes(const char* function, int nlhs, int nrhs, const mxArray* prhs[], std::uint64_t& n,
                      std::uint64_t& k) {
    if (nrhs != IN_END) fail(function, "invalidNumInputs", "Two input arguments required.");
    if (nlhs > OUT_MAX) fail(function, "maxlhs", "Too many output arguments.");
    if (!mxIsDouble(prhs[IN_N]) || !mxIsDouble(prhs[IN_K]))
        fail(function, "inputNotDouble", "Input argument must be of type double.");
    if (mxGetM(prhs[IN_N]) != 1 || mxGetN(prhs[IN_N]) != 1 || mxGetM(prhs[IN_K]) != 1 ||
        mxGetN(prhs[IN_K]) != 1)
        fail(function, "inputNotDouble", "Input arguments must be scalar.");
    if (!truncateToCount(scalarValue(prhs[IN_N]), n) || !truncateToCount(scalarValue(prhs[IN_K]), k))
        failTooLarge(function);
}

// The k-by-count double output, stored in the first slot: refused when the
// host would wrap its size, then by the memory guard unless the output and
// the enumerator's vector of k values fit in what is available.
inline double* createOutput(const char* function, std::uint64_t k, std::uint64_t count, mxArray* plhs[]) {
    if (mexapi::wrapsSignedSize(k, count, sizeof(double)))
        fail(function, "outputTooLarge", "Output is too large to create.");
    char id[96];
    std::snprintf(id, sizeof id, "MATLAB:%s:outOfMemory", function);
    mexapi::requireMemory(mexapi::MemoryNeed()
                              .output(mexapi::MemoryNeed::times(k, count), sizeof(double))
                              .scratch(k, sizeof(unsigned int)),
                          id, nullptr);
    plhs[OUT_C] = mxCreateNumericMatrix(static_cast<mwSize>(k), static_cast<mwSize>(count), mxDOUBLE_CLASS,
                                        mxREAL);
    return mxGetPr(plhs[OUT_C]);
}

}  // namespace combinations

#endif
