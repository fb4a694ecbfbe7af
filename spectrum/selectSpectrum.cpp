// selectSpectrum(A, lower, upper, options): the eigenpairs of the real
// symmetric matrix whose upper triangle A holds, all of them or those chosen
// by a value or index interval (options.range), through dsyevx
// (sym_eigen_select). Z and W keep their full size; m says how much is valid.
#include "arguments.h"
#include "call_trace.h"
#include "finite_input.h"
#include "huge_pages.h"
#include "library_buffer.h"
#include "threads/lapack_threads.h"
#include "memory_guard.h"
#include "mexapi.h"
#include "sym_eigen.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

enum { IN_A, IN_LOWER, IN_UPPER, IN_OPTIONS };
enum { OUT_Z, OUT_W, OUT_M };

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs > 4) mexErrMsgTxt("windowSpectrum: requires at most 4 input arguments.");
    if (nlhs > 3) mexErrMsgTxt("windowSpectrum: requires at most 3 output argument.");
    if (nrhs < 4) mexErrMsgTxt("windowSpectrum: requires 4 input arguments.");
    const mxArray* A = prhs[IN_A];
    const std::uint64_t n = mexapi::cols(A);
    spectrum::CallTrace trace("selectSpectrum", n);
    if (mexapi::rows(A) != n) mexErrMsgTxt("windowSpectrum: matrix must be square.");
    if (mxIsSparse(A)) mexErrMsgTxt("windowSpectrum: sparse matrix not allowed.");
    if (!mexapi::isRealDouble(A)) mexErrMsgTxt("windowSpectrum: matrix must be real double.");

    // ---- the options record and the selection
    const mxArray* options = prhs[IN_OPTIONS];
    if (!mxIsStruct(options) || mexapi::numel(options) == 0)
        mexErrMsgTxt("windowSpectrum: options must be a struct with fields range and abstol.");
    const double abstol = mexapi::fieldDouble(options, "abstol",
                                              "windowSpectrum: options must have a field abstol.",
                                              "windowSpectrum: options.abstol must be a real double value.");
    const double code = mexapi::fieldDouble(options, "range",
                                            "windowSpectrum: options must have a field range.",
                                            "windowSpectrum: options.range must be a real double value.");
    const char range = spectrum::selection_range(code);
    const lapack_int order = static_cast<lapack_int>(n);
    double vl = 0, vu = 0;
    lapack_int il = 0, iu = 0;
    // The bounds are read only when the selection uses them.
    if (range == 'V') {
        vl = mexapi::firstDouble(prhs[IN_LOWER], "windowSpectrum: lower bound must be a real double value.");
        vu = mexapi::firstDouble(prhs[IN_UPPER], "windowSpectrum: upper bound must be a real double value.");
        // The solver refuses an empty interval; NaN bounds describe none.
        if (n > 0 && !(vu > vl))
            mexErrMsgTxt("windowSpectrum: upper bound must be greater than lower bound.");
    } else if (range == 'I') {
        const double lower = mexapi::firstDouble(prhs[IN_LOWER],
                                                 "windowSpectrum: lower index must be a real double value.");
        const double upper = mexapi::firstDouble(prhs[IN_UPPER],
                                                 "windowSpectrum: upper index must be a real double value.");
        if (n > 0 && !spectrum::truncated_index(lower, 1, order, il))
            mexErrMsgTxt("windowSpectrum: lower index must lie between 1 and the matrix order.");
        if (n > 0 && !spectrum::truncated_index(upper, il, order, iu))
            mexErrMsgTxt(
                "windowSpectrum: upper index must lie between the lower index and the matrix order.");
    }
    // The solver takes an infinite or NaN tolerance and returns vectors that
    // are not orthonormal.
    if (!std::isfinite(abstol)) mexErrMsgTxt("windowSpectrum: options.abstol must be finite.");
    if (!upper_triangle_finite(mxGetPr(A), n))
        mexErrMsgTxt("windowSpectrum: matrix must not contain NaN or Inf.");
    trace.mark("check");

    // ---- everything below must fit: Z, W (or its scratch), m, the copy of
    // A the solver destroys, and the three workspaces
    if (n > 0 && spectrum::library_without_buffer())
        mexErrMsgIdAndTxt(
            "MATLAB:selectSpectrum:outOfMemory",
            "windowSpectrum: there was no memory for the library's buffer when selectSpectrum "
            "was loaded; make more memory available, then clear selectSpectrum to load it again.");
    const lapack_int lwork = spectrum::dsyevx_work_length(order);
    {
        mexapi::MemoryNeed need;
        need.output(mexapi::MemoryNeed::times(n, n), sizeof(double));
        if (nlhs >= 2)
            need.output(n, sizeof(double));
        else
            need.scratch(n, sizeof(double));
        if (nlhs >= 3) need.output(1, sizeof(double));
        if (n > 0)
            need.scratch(mexapi::MemoryNeed::times(n, n), sizeof(double))
                .scratch(lwork, sizeof(double))
                .scratch(spectrum::dsyevx_iwork_length(order), sizeof(lapack_int))
                .scratch(spectrum::dsyevx_ifail_length(order), sizeof(lapack_int))
                .scratch(lapack_threads::library_bytes(1), 1);  // the library's buffer, if not there yet
        mexapi::requireMemory(need, "MATLAB:selectSpectrum:outOfMemory", "windowSpectrum");
    }
    trace.mark("guard");

    // ---- outputs; W goes to scratch when it was not requested (the host may
    // provide fewer slots than outputs)
    mxArray* Z = mexapi::zeroMatrix(n, n);
    plhs[OUT_Z] = Z;
    mxArray* W = nullptr;
    if (nlhs >= 2) {
        W = mxCreateDoubleMatrix(n, 1, mxREAL);
        plhs[OUT_W] = W;
    }
    mxArray* M = nullptr;
    if (nlhs >= 3) {
        M = mxCreateDoubleMatrix(1, 1, mxREAL);
        plhs[OUT_M] = M;
    }

    trace.mark("outputs");

    // ---- decompose; the solver refuses order 0, whose outputs are already complete
    if (n == 0) return trace.done("finish");
    double* w = mexapi::eigenvalueStore(W, n);
    double* work = static_cast<double*>(mxCalloc(lwork, sizeof(double)));
    lapack_int* iwork = static_cast<lapack_int*>(
        mxCalloc(spectrum::dsyevx_iwork_length(order), sizeof(lapack_int)));
    lapack_int* ifail = static_cast<lapack_int*>(
        mxCalloc(spectrum::dsyevx_ifail_length(order), sizeof(lapack_int)));
    // The copy of A the solver destroys, zero-filled: fresh pages on huge
    // pages where the system gives them (the reduction sweeps it once per
    // column), else the host's scratch. Fresh pages are not host memory: no
    // host call that can end the call comes between here and their release.
    const std::size_t a_bytes = n * n * sizeof(double);
    double* a = static_cast<double*>(spectrum::fresh_scratch(a_bytes));
    const bool a_fresh = a != nullptr;
    if (!a_fresh) {
        a = static_cast<double*>(mxCalloc(n * n, sizeof(double)));
        spectrum::prefer_huge_pages(a, a_bytes);
    }
    trace.mark("scratch");
    std::memcpy(a, mxGetPr(A), a_bytes);
    trace.mark("copy");
    lapack_int m = 0;
    spectrum::sym_eigen_select(order, range, vl, vu, il, iu, abstol, a, w, mxGetPr(Z), work, lwork, iwork,
                               ifail, &m);
    trace.mark("solve");
    if (a_fresh)
        spectrum::unmap_fresh(a, a_bytes);
    else
        mxFree(a);
    mxFree(ifail);
    mxFree(iwork);
    mxFree(work);
    mexapi::releaseEigenvalues(W, w);
    if (M) mxGetPr(M)[0] = static_cast<double>(m);
    trace.done("finish");
}
