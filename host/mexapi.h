// The one header every gateway includes. It is the only place that knows
// which host the plug-in is built for:
//
//   MEXAPI_HOST_STANDIN  our stand-in host (host/standin), the default
//   MEXAPI_HOST_OCTAVE   GNU Octave, through Octave's own mex.h
//   MEXAPI_HOST_MATLAB   a real MATLAB, through its mex.h (built by its `mex`)
//
// A gateway defines `mexGateway`; the plug-in's exported entry `mexFunction`
// lives in host/entry.cpp, which adds what each host needs around it.
//
// Scratch and outputs: MATLAB's error does not unwind, so a gateway makes no
// host call that can end the call (mexErrMsg*, mxCreate*, mxCalloc, the
// memory guard) while a standard container is alive in it; scratch that
// must live across one is mxCalloc'd, and freed with mxFree before a normal
// return (ARCHITECTURE.md, "The host binding").
#ifndef MEXAPI_H
#define MEXAPI_H

#if !defined(MEXAPI_HOST_STANDIN) && !defined(MEXAPI_HOST_OCTAVE) && !defined(MEXAPI_HOST_MATLAB)
#  if defined(MATLAB_MEX_FILE)
#    define MEXAPI_HOST_MATLAB 1
#  else
#    define MEXAPI_HOST_STANDIN 1
#  endif
#endif

#if defined(MEXAPI_HOST_STANDIN)
#  include "standin/mex.h"
#else
// Octave's and MATLAB's headers. MATLAB needs the 64-bit-index API selected
// before the include (its `mex -R2017b` / `-largeArrayDims` does this).
#  include <mex.h>
#endif

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

// Written by each plug-in's gateway source.
void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace mexapi {

// Octave's index types are signed, ours and MATLAB's unsigned: gateways go
// through these so that sizes are unsigned 64-bit everywhere in our code.
inline std::uint64_t rows(const mxArray* a) { return static_cast<std::uint64_t>(mxGetM(a)); }
inline std::uint64_t cols(const mxArray* a) { return static_cast<std::uint64_t>(mxGetN(a)); }
inline std::uint64_t numel(const mxArray* a) { return static_cast<std::uint64_t>(mxGetNumberOfElements(a)); }

// Column pointers and row indices of a sparse array as unsigned 64-bit values.
// All three hosts store them as 64-bit integers.
static_assert(sizeof(mwIndex) == sizeof(std::uint64_t), "64-bit-index host API required");
inline const std::uint64_t* jc(const mxArray* a) {
    return reinterpret_cast<const std::uint64_t*>(mxGetJc(a));
}
inline const std::uint64_t* ir(const mxArray* a) {
    return reinterpret_cast<const std::uint64_t*>(mxGetIr(a));
}
inline std::uint64_t* jc(mxArray* a) { return reinterpret_cast<std::uint64_t*>(mxGetJc(a)); }
inline std::uint64_t* ir(mxArray* a) { return reinterpret_cast<std::uint64_t*>(mxGetIr(a)); }

// A real (not complex) double array, full or sparse: the only class whose
// mxGetPr data may be read as doubles.
inline bool isRealDouble(const mxArray* a) { return mxIsDouble(a) && mxGetPi(a) == nullptr; }
inline bool isFullRealDouble(const mxArray* a) { return isRealDouble(a) && !mxIsSparse(a); }

// True when the host would wrap an m-by-n array of elements of `bytes` each
// into a small array instead of failing: a host with signed sizes (Octave)
// does so once the element count or the byte size passes 2^63 - 1, so a
// gateway whose sizes follow from its arguments refuses them itself. A host
// with unsigned sizes reports such sizes on its own: always false there.
inline bool wrapsSignedSize(std::uint64_t m, std::uint64_t n, std::size_t bytes) {
    if (!std::is_signed<mwSize>::value || m == 0 || n == 0) return false;
    constexpr std::uint64_t maxBytes = std::numeric_limits<std::int64_t>::max();
    return n > maxBytes / bytes / m;
}

}  // namespace mexapi

#endif
