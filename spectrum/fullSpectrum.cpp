// fullSpectrum(A, flag): every eigenvalue of the real symmetric matrix whose
// upper triangle A holds, as a sparse diagonal D, and by default the
// eigenvectors V, through dsyevd (sym_eigen_all).
#include "arguments.h"
#include "call_trace.h"
#include "finite_input.h"
#include "huge_pages.h"
#include "library_buffer.h"
#include "threads/lapack_threads.h"
#include "memory_guard.h"
#include "mexapi.h"
#include "sym_eigen.h"

#include <cstdint>
#include <cstring>

namespace {

enum { IN_A, IN_FLAG };
enum { OUT_V, OUT_D };

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs > 2) mexErrMsgTxt("spectrumOf: requires at most 2 input arguments.");
    if (nlhs > 2) mexErrMsgTxt("spectrumOf: requires at most 2 output argument.");
    if (nrhs < 1) mexErrMsgTxt("spectrumOf: requires at least 1 input argument.");
    const mxArray* A = prhs[IN_A];
    const std::uint64_t n = mexapi::cols(A);
    spectrum::CallTrace trace("fullSpectrum", n);
    if (mexapi::rows(A) != n) mexErrMsgTxt("spectrumOf: matrix must be square.");
    if (mxIsSparse(A)) mexErrMsgTxt("spectrumOf: sparse matrix not allowed.");
    if (!mexapi::isRealDouble(A)) mexErrMsgTxt("spectrumOf: matrix must be real double.");
    char jobz = 'V';
    if (nrhs == 2) {
        const double flag = mexapi::firstDouble(prhs[IN_FLAG],
                                                "spectrumOf: flag must be a non-empty real double array.");
        if (!mexapi::wantsVectors(flag)) jobz = 'N';
    }
    if (!upper_triangle_finite(mxGetPr(A), n))
        mexErrMsgTxt("spectrumOf: matrix must not contain NaN or Inf.");
    trace.mark("check");

    // ---- everything below must fit: V, D (values, row indices, column
    // starts), the eigenvalues' scratch when D is not requested, and the
    // workspaces for the job (eigenvalues alone need about 34n doubles)
    if (n > 0 && spectrum::library_without_buffer())
        mexErrMsgIdAndTxt("MATLAB:fullSpectrum:outOfMemory",
                          "spectrumOf: there was no memory for the library's buffer when fullSpectrum was "
                          "loaded; make more memory available, then clear fullSpectrum to load it again.");
    const lapack_int order = static_cast<lapack_int>(n);
    const lapack_int lwork = spectrum::sym_eigen_all_work_length(order, jobz);
    const lapack_int liwork = spectrum::sym_eigen_all_iwork_length(order, jobz);
    {
        mexapi::MemoryNeed need;
        need.output(mexapi::MemoryNeed::times(n, n), sizeof(double));
        if (nlhs >= 2)
            need.output(3 * n + 1, sizeof(double));
        else
            need.scratch(n, sizeof(double));
        if (n > 0) need.scratch(lwork, sizeof(double)).scratch(liwork, sizeof(lapack_int));
        if (n > 0)
            need.scratch(lapack_threads::library_bytes(1), 1);  // the library's buffer, if not there yet
        mexapi::requireMemory(need, "MATLAB:fullSpectrum:outOfMemory", "spectrumOf");
    }
    trace.mark("guard");

    // ---- outputs; the eigenvalues go straight into D, or into scratch when
    // D was not requested (the host may provide a single output slot)
    // Under Octave, V is made without a zero-fill: the copy of A below writes
    // every element before anything reads one, and its first touch then
    // finds the huge pages asked for (Octave zero-fills in its own pass, and
    // copies the output again when the call returns).
#if defined(MEXAPI_HOST_OCTAVE)
    mxArray* V = mxCreateUninitNumericMatrix(n, n, mxDOUBLE_CLASS, mxREAL);
#else
    mxArray* V = mxCreateDoubleMatrix(n, n, mxREAL);
#endif
    plhs[OUT_V] = V;
    mxArray* D = nullptr;
    if (nlhs >= 2) {
        D = mxCreateSparse(n, n, n, mxREAL);
        plhs[OUT_D] = D;
    }
    trace.mark("outputs");

    // ---- decompose; the solver refuses order 0, whose outputs are already complete
    if (n > 0) {
        double* w = mexapi::eigenvalueStore(D, n);
        lapack_int* iwork = static_cast<lapack_int*>(mxCalloc(liwork, sizeof(lapack_int)));
        // The real workspace, zero-filled: fresh pages on huge pages where
        // the system gives them, else the host's scratch. Fresh pages are not
        // host memory: no host call that can end the call comes between here
        // and their release.
        const std::size_t work_bytes = static_cast<std::size_t>(lwork) * sizeof(double);
        double* work = static_cast<double*>(spectrum::fresh_scratch(work_bytes));
        const bool work_fresh = work != nullptr;
        if (!work_fresh) {
            work = static_cast<double*>(mxCalloc(lwork, sizeof(double)));
            spectrum::prefer_huge_pages(work, work_bytes);
        }
        trace.mark("scratch");
        // Pages the host has not touched yet (its zero-fill, where it made
        // one, may have).
        spectrum::prefer_huge_pages(mxGetPr(V), n * n * sizeof(double));
        std::memcpy(mxGetPr(V), mxGetPr(A), n * n * sizeof(double));
        trace.mark("copy");
        spectrum::sym_eigen_all(order, jobz, mxGetPr(V), w, work, lwork, iwork, liwork);
        trace.mark("solve");
        if (work_fresh)
            spectrum::unmap_fresh(work, work_bytes);
        else
            mxFree(work);
        mxFree(iwork);
        mexapi::releaseEigenvalues(D, w);
    }

    // ---- D's diagonal structure, independent of the values
    if (D) {
        std::uint64_t* ir = mexapi::ir(D);
        std::uint64_t* jc = mexapi::jc(D);
        for (std::uint64_t i = 0; i < n; ++i) ir[i] = i;
        for (std::uint64_t j = 0; j <= n; ++j) jc[j] = j;
    }
    trace.done("finish");
}
