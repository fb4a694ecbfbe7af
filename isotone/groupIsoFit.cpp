// groupIsoFit(b, w, I): the weighted fit of b by a non-increasing sequence,
// group by group; [x, blocks] also returns the pooled blocks (value, weight).
#include "memory_guard.h"
#include "mexapi.h"
#include "pooling.h"

#include <cmath>
#include <cstdint>

namespace {

enum { IN_B, IN_W, IN_I };
enum { OUT_X, OUT_BLOCKS };

using u64 = std::uint64_t;

// Truncation toward zero over the whole unsigned 64-bit range.
u64 toIndex(double v) {
    const double top = 9223372036854775808.0;  // 2^63
    if (v >= top) return static_cast<u64>(static_cast<std::int64_t>(v - top)) | (u64{1} << 63);
    return static_cast<u64>(static_cast<std::int64_t>(v));
}

// Every boundary but the last (already compared with n), truncated, lies in
// 0 .. n and does not fall below its predecessor; anything else would send
// the kernel past the end of b and w.
bool boundariesInRange(const double* I, u64 e, u64 n) {
    double previous = 0;
    for (u64 k = 0; k + 1 < e; ++k) {
        const double g = std::trunc(I[k]);
        if (!(g >= previous && g <= static_cast<double>(n))) return false;  // NaN fails too
        previous = g;
    }
    return true;
}

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs > 3) mexErrMsgTxt("isoFit requires at most 3 input argument.");
    if (nlhs > 2) mexErrMsgTxt("isoFit generates at most 2 output argument.");
    if (nrhs < 1) mexErrMsgTxt("isoFit requires at least 1 input argument.");

    const mxArray* bIn = prhs[IN_B];
    const u64 n = mexapi::rows(bIn);
    if (mexapi::cols(bIn) != 1) mexErrMsgTxt("isoFit: b should be a column vector.");
    if (!mxIsDouble(bIn)) mexErrMsgTxt("isoFit: b should be of class double.");

    if (nrhs >= 2) {
        const mxArray* wIn = prhs[IN_W];
        if (mexapi::rows(wIn) != n) mexErrMsgTxt("isoFit: size of b and w mismatch.");
        if (mxIsSparse(wIn)) mexErrMsgTxt("isoFit: w cannot be sparse.");
        if (!mxIsDouble(wIn)) mexErrMsgTxt("isoFit: w should be of class double.");
        if (mexapi::numel(wIn) < n) mexErrMsgTxt("isoFit: w should have at least one column.");
    }
    u64 e = 2;  // boundaries: I's rows, or 0 and n
    if (nrhs == 3) {
        const mxArray* iIn = prhs[IN_I];
        if (mxIsSparse(iIn)) mexErrMsgTxt("isoFit: I cannot be sparse.");
        if (!mxIsDouble(iIn)) mexErrMsgTxt("isoFit: I should be of class double.");
        e = mexapi::rows(iIn);
        if (e == 0 || mexapi::numel(iIn) < e) mexErrMsgTxt("isoFit: I cannot be empty.");
        const double* I = mxGetPr(iIn);
        if (!(I[e - 1] == static_cast<double>(n))) mexErrMsgTxt("isoFit: Index of I mismatch.");
        if (!boundariesInRange(I, e, n))
            mexErrMsgTxt("isoFit: I should not decrease and should lie between 0 and the length of b.");
    }

    // ---- everything below must fit: x, the block list (at most n rows),
    // the dense copy of a sparse b (whose n may far exceed what it stores),
    // the default weights, the boundaries, the block weights and starts
    {
        mexapi::MemoryNeed need;
        need.output(n, sizeof(double));
        if (nlhs == 2) need.output(mexapi::MemoryNeed::times(n, 2), sizeof(double));
        if (mxIsSparse(bIn)) need.scratch(n, sizeof(double));
        if (nrhs < 2) need.scratch(n, sizeof(double));
        need.scratch(e, sizeof(u64)).scratch(n, sizeof(double)).scratch(n, sizeof(u64));
        mexapi::requireMemory(need, "MATLAB:groupIsoFit:outOfMemory", "isoFit");
    }

    const double* b = mxGetPr(bIn);
    double* bDense = nullptr;
    if (mxIsSparse(bIn)) {
        const u64* ir = mexapi::ir(bIn);
        const u64 stored = mexapi::jc(bIn)[1];
        bDense = static_cast<double*>(mxCalloc(n, sizeof(double)));
        for (u64 k = 0; k < stored; ++k) bDense[ir[k]] = b[k];
        b = bDense;
    }

    const double* w;
    double* wDefault = nullptr;
    if (nrhs >= 2) {
        w = mxGetPr(prhs[IN_W]);
    } else {
        wDefault = static_cast<double*>(mxCalloc(n, sizeof(double)));
        for (u64 j = 0; j < n; ++j) wDefault[j] = 1.0;
        w = wDefault;
    }

    u64* g;
    u64 m;
    if (nrhs == 3) {
        const double* I = mxGetPr(prhs[IN_I]);
        g = static_cast<u64*>(mxCalloc(e, sizeof(u64)));
        for (u64 k = 0; k < e; ++k) g[k] = toIndex(I[k]);
        m = e - 1;
    } else {
        g = static_cast<u64*>(mxCalloc(2, sizeof(u64)));
        g[0] = 0;
        g[1] = n;
        m = 1;
    }

    // ---- create the fitted vector; the kernel keeps the block values in it
    plhs[OUT_X] = mxCreateDoubleMatrix(n, 1, mxREAL);
    double* x = mxGetPr(plhs[OUT_X]);
    double* weight = static_cast<double*>(mxCalloc(n, sizeof(double)));
    u64* start = static_cast<u64*>(mxCalloc(n, sizeof(u64)));

    // ---- pool, copy the block list out, then expand
    const u64 d = isotone::pool_groups(n, b, w, g, m, x, start, weight);
    if (nlhs == 2) {
        plhs[OUT_BLOCKS] = mxCreateDoubleMatrix(d, 2, mxREAL);
        double* blocks = mxGetPr(plhs[OUT_BLOCKS]);
        for (u64 t = 0; t < d; ++t) {
            blocks[t] = x[t];
            blocks[d + t] = weight[t];
        }
    }
    isotone::expand_blocks(n, d, start, x);

    if (mxIsSparse(bIn)) mxFree(bDense);
    if (nrhs <= 1) mxFree(wDefault);
    mxFree(g);
    mxFree(weight);
    mxFree(start);
}
