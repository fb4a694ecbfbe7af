// blockSpectrum(packed, sizes, flag): the eigen-decomposition of many small
// real symmetric blocks packed one after another in one array (upper
// triangles read), one dsyevd call per block (sym_eigen_blocks).
#include "arguments.h"
#include "finite_input.h"
#include "library_buffer.h"
#include "threads/lapack_threads.h"
#include "memory_guard.h"
#include "mexapi.h"
#include "sym_eigen.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

enum { IN_PACKED, IN_SIZES, IN_FLAG };
enum { OUT_VECTORS, OUT_VALUES };

// Orders whose square cannot overflow a 64-bit signed integer.
constexpr double kOrderLimit = 3037000499.0;

struct Totals {
    lapack_int order = 0;   // sum of the orders
    lapack_int packed = 0;  // sum of their squares
    lapack_int largest = 0;
};

// One pass over the sizes; refuses any that the solver calls or the
// workspace lengths could not represent.
Totals sizeTotals(const double* sizes, std::uint64_t count) {
    Totals t;
    for (std::uint64_t k = 0; k < count; ++k) {
        const double s = sizes[k];
        if (!(s > -1.0)) mexErrMsgTxt("spectrumOf: block sizes must be nonnegative.");
        if (!(s < kOrderLimit + 1.0)) mexErrMsgTxt("spectrumOf: block sizes are too large.");
        const lapack_int b = spectrum::block_order(s);
        if (t.packed > std::numeric_limits<lapack_int>::max() - b * b)
            mexErrMsgTxt("spectrumOf: block sizes are too large.");
        t.packed += b * b;
        t.order += b;
        if (b > t.largest) t.largest = b;
    }
    return t;
}

// Every block's upper triangle and diagonal, the entries the solver reads,
// are finite. Requires sizes that passed sizeTotals.
bool blocksFinite(const double* packed, const double* sizes, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t b = static_cast<std::uint64_t>(spectrum::block_order(sizes[k]));
        if (!upper_triangle_finite(packed, b)) return false;
        packed += b * b;
    }
    return true;
}

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs > 3) mexErrMsgTxt("spectrumOf: requires at most 3 input arguments.");
    if (nlhs > 2) mexErrMsgTxt("spectrumOf: requires at most 2 output argument.");
    if (nrhs < 2) mexErrMsgTxt("spectrumOf: requires at least 2 input arguments.");
    const mxArray* packed = prhs[IN_PACKED];
    const mxArray* sizes = prhs[IN_SIZES];
    if (mxIsSparse(packed) || mxIsSparse(sizes)) mexErrMsgTxt("spectrumOf: sparse matrix not allowed.");
    double flag = 1.0;
    if (nrhs == 3) {
        if (!mxIsScalar(prhs[IN_FLAG])) mexErrMsgTxt("spectrumOf: options must be 0 or 1");
        flag = mexapi::firstDouble(prhs[IN_FLAG], "spectrumOf: options must be 0 or 1");
    }
    if (!mexapi::isRealDouble(packed)) mexErrMsgTxt("spectrumOf: blocks must be real double.");
    if (!mexapi::isRealDouble(sizes)) mexErrMsgTxt("spectrumOf: block sizes must be real double.");

    const std::uint64_t m = mexapi::rows(packed), n = mexapi::cols(packed);
    const std::uint64_t count = mexapi::numel(packed);
    const Totals totals = sizeTotals(mxGetPr(sizes), mexapi::numel(sizes));
    const char jobz = mexapi::wantsVectors(flag) ? 'V' : 'N';
    if (count != static_cast<std::uint64_t>(totals.packed))
        mexErrMsgTxt("spectrumOf: dimensions do not match");
    if (!blocksFinite(mxGetPr(packed), mxGetPr(sizes), mexapi::numel(sizes)))
        mexErrMsgTxt("spectrumOf: matrix must not contain NaN or Inf.");

    // ---- everything below must fit: both outputs (or the eigenvalues'
    // scratch) and the workspaces of every worker the plan starts
    const std::uint64_t total = static_cast<std::uint64_t>(totals.order);
    if (count != 0 && spectrum::library_without_buffer())
        mexErrMsgIdAndTxt("MATLAB:blockSpectrum:outOfMemory",
                          "spectrumOf: there was no memory for the library's buffer when blockSpectrum was "
                          "loaded; make more memory available, then clear blockSpectrum to load it again.");
    const spectrum::BlockPlan plan = spectrum::sym_eigen_blocks_plan(mxGetPr(sizes), mexapi::numel(sizes),
                                                                     jobz);
    {
        mexapi::MemoryNeed need;
        need.output(count, sizeof(double));
        if (nlhs >= 2)
            need.output(count == 0 ? 0 : total, sizeof(double));
        else if (count != 0)
            need.scratch(total, sizeof(double));
        if (count != 0) need.scratch(spectrum::sym_eigen_blocks_scratch_bytes(plan), 1);
        if (count != 0)
            need.scratch(lapack_threads::library_bytes(1), 1);  // the library's buffer, if not there yet
        mexapi::requireMemory(need, "MATLAB:blockSpectrum:outOfMemory", "spectrumOf");
    }

    // ---- outputs; the eigenvalues go to scratch when they were not
    // requested (the host may provide a single output slot)
    mxArray* vectors = mxCreateDoubleMatrix(m, n, mxREAL);
    plhs[OUT_VECTORS] = vectors;
    if (count == 0) {
        if (nlhs >= 2) plhs[OUT_VALUES] = mxCreateDoubleMatrix(0, 0, mxREAL);
        return;
    }
    mxArray* values = nullptr;
    if (nlhs >= 2) {
        values = mxCreateDoubleMatrix(total, 1, mxREAL);
        plhs[OUT_VALUES] = values;
    }
    double* w = mexapi::eigenvalueStore(values, total);

    // ---- the workers' workspaces: the first sized for the largest block,
    // the others for the largest each can get
    double* work = static_cast<double*>(
        mxCalloc(spectrum::sym_eigen_blocks_work_length(plan), sizeof(double)));
    lapack_int* iwork = static_cast<lapack_int*>(
        mxCalloc(spectrum::sym_eigen_blocks_iwork_length(plan), sizeof(lapack_int)));
    std::memcpy(mxGetPr(vectors), mxGetPr(packed), count * sizeof(double));
    spectrum::sym_eigen_blocks(mxGetPr(sizes), mexapi::numel(sizes), jobz, mxGetPr(vectors), w, plan, work,
                               iwork);
    mxFree(iwork);
    mxFree(work);
    mexapi::releaseEigenvalues(values, w);
}
