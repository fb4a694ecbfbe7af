// Symmetric eigen-decomposition kernels over the ILP64 LAPACK drivers.
// Plain arrays only; each kernel makes exactly the solver calls described at
// its declaration, with workspaces of the lengths given here (the drivers'
// documented minimum, or, for fullSpectrum's eigenvalues and blockSpectrum's
// blocks, their optimum for the job where the minimum would make the
// reduction to tridiagonal form run unblocked), and
// returns without looking at the solver's status beyond handing it back.
#ifndef SPECTRUM_SYM_EIGEN_H
#define SPECTRUM_SYM_EIGEN_H

#include "lapack64.h"

#include <cstddef>

namespace spectrum {

// dsyevd's minimum workspaces for JOBZ = 'V' and order n; they also suffice
// for JOBZ = 'N' and for every smaller order.
constexpr lapack_int dsyevd_work_length(lapack_int n) { return 2 * n * n + 6 * n + 1; }
constexpr lapack_int dsyevd_iwork_length(lapack_int n) { return 5 * n + 3; }
// The workspaces sym_eigen_all gets for the job. 'V': the minimums above.
// 'N': dsyevd's optimum for eigenvalues alone, 2n plus n times dsytrd's
// block size (a workspace query, no computation), at most the eigenvectors'
// 2n^2 + 6n + 1 and far less for large n, and 1 integer. The documented minimum 2n + 1 would
// make dsytrd reduce the matrix unblocked, whose eigenvalues differ in the
// last bits from those of a larger workspace; with the optimum they are
// identical.
lapack_int sym_eigen_all_work_length(lapack_int n, char jobz);
lapack_int sym_eigen_all_iwork_length(lapack_int n, char jobz);

// dsyevx's workspaces for order n: real, integer, and the failure list. The
// real one is the driver's documented minimum, 8n, sized by formula (no
// workspace query), as the function's definition fixes it. With it the
// reduction and the back-transformation get 5n and run with blocks of 5
// columns instead of 32 (the optimum, about 35n, made them 1.4-1.7x faster
// at n = 2000 to 4000 and changes the results' last bits).
constexpr lapack_int dsyevx_work_length(lapack_int n) { return 8 * n; }
constexpr lapack_int dsyevx_iwork_length(lapack_int n) { return 5 * n; }
constexpr lapack_int dsyevx_ifail_length(lapack_int n) { return n; }

// All eigenvalues (ascending, into w) and, for jobz 'V', the orthonormal
// eigenvectors (over a, column j for w[j]) of the symmetric n-by-n matrix
// whose upper triangle a holds (column-major, leading dimension n). For jobz
// 'N', a is left as the solver leaves it. One dsyevd call.
// Requires n >= 1, lwork >= sym_eigen_all_work_length(n, jobz), liwork >=
// sym_eigen_all_iwork_length(n, jobz).
// Returns the solver's INFO. Cost O(n^3).
lapack_int sym_eigen_all(lapack_int n, char jobz, double* a, double* w, double* work, lapack_int lwork,
                         lapack_int* iwork, lapack_int liwork);

// Selected eigenpairs of the symmetric n-by-n matrix whose upper triangle a
// holds (a is destroyed): range 'A' all, 'V' those in (vl, vu], 'I' the il-th
// to iu-th smallest (1-based). The m found go, ascending, to w[0..m) and
// their orthonormal eigenvectors to the first m columns of z (n-by-n,
// leading dimension n). abstol is the solver's absolute tolerance. One dsyevx
// call with JOBZ 'V'.
// Requires n >= 1, vl < vu for 'V', 1 <= il <= iu <= n for 'I', and
// workspaces of the dsyevx_*_length(n) lengths. Returns the solver's INFO.
lapack_int sym_eigen_select(lapack_int n, char range, double vl, double vu, lapack_int il, lapack_int iu,
                            double abstol, double* a, double* w, double* z, double* work, lapack_int lwork,
                            lapack_int* iwork, lapack_int* ifail, lapack_int* m);

// RANGE letter for a selection code given as a double, truncated toward
// zero: 2 is 'V' (by value), 3 is 'I' (by index), anything else, NaN and
// values beyond the 64-bit range included, is 'A' (all).
inline char selection_range(double code) {
    if (code >= 2.0 && code < 3.0) return 'V';
    if (code >= 3.0 && code < 4.0) return 'I';
    return 'A';
}

// An index given as a double, truncated toward zero, if the result lies in
// [lo, hi]; false otherwise (NaN and infinities included).
inline bool truncated_index(double x, lapack_int lo, lapack_int hi, lapack_int& out) {
    if (!(x > static_cast<double>(lo) - 1.0 && x < static_cast<double>(hi) + 1.0)) return false;
    out = static_cast<lapack_int>(x);
    return out >= lo && out <= hi;
}

// Block order as the callers read it from a double: truncated toward zero.
// Requires a finite value in (-1, 2^62).
inline lapack_int block_order(double size) { return static_cast<lapack_int>(size); }

// The workspaces of one block solve for a job letter and order b: for 'V'
// dsyevd's minimum (the lengths above); for 'N' the length fullSpectrum
// takes for eigenvalues only (sym_eigen_all_work_length), since dsyevd's
// smaller minimum makes dsytrd reduce unblocked and changes the last bits;
// for b <= 1, one of each. Every block's solver call gets the lengths of its
// own order, whatever else the call holds, so a block's results are those
// of fullSpectrum on it alone, bit for bit, and workers whose workspaces are
// sized for different orders give the same bits.
inline lapack_int block_work_length(lapack_int b, char jobz) {
    return b <= 1 ? 1 : sym_eigen_all_work_length(b, jobz);
}
inline lapack_int block_iwork_length(lapack_int b, char jobz) {
    return b <= 1 ? 1 : sym_eigen_all_iwork_length(b, jobz);
}

// How sym_eigen_blocks runs the given blocks: the number of workers (never
// more than the non-empty blocks) and the workspaces of each. Blocks of
// order above shared_largest are the first worker's alone (it solves them
// before it joins the others), so that its workspaces are sized for the
// largest block and every other worker's only for shared_largest: with one
// large block among small ones, one workspace of the large size. The first
// worker takes them only while they are no more than its fair share of the
// estimated time, or than the largest block alone (which one worker must
// solve in any case). chunk_seconds is the estimated time of the runs of
// blocks the workers take in turn.
struct BlockPlan {
    lapack_int largest = 0, shared_largest = 0;
    lapack_int lwork = 1, liwork = 1;                // the first worker's pair
    lapack_int shared_lwork = 1, shared_liwork = 1;  // each other worker's
    int workers = 1;
    double chunk_seconds = 0;
};
// For at most `workers` workers (the rule's choice); requires the sizes
// valid as for sym_eigen_blocks.
BlockPlan sym_eigen_blocks_plan(const double* sizes, std::size_t count, char jobz, int workers);
// For the worker count the rule (lapack_threads::for_blocks) picks on this
// machine now.
BlockPlan sym_eigen_blocks_plan(const double* sizes, std::size_t count, char jobz);

// Lengths of the work and iwork arrays sym_eigen_blocks takes for a plan:
// the first worker's workspace, then each other worker's, one after another.
inline std::size_t sym_eigen_blocks_work_length(const BlockPlan& p) {
    return static_cast<std::size_t>(p.lwork) +
           static_cast<std::size_t>(p.workers - 1) * static_cast<std::size_t>(p.shared_lwork);
}
inline std::size_t sym_eigen_blocks_iwork_length(const BlockPlan& p) {
    return static_cast<std::size_t>(p.liwork) +
           static_cast<std::size_t>(p.workers - 1) * static_cast<std::size_t>(p.shared_liwork);
}
// Bytes of scratch (all workers' workspaces) of a plan.
inline std::size_t sym_eigen_blocks_scratch_bytes(const BlockPlan& p) {
    return sym_eigen_blocks_work_length(p) * sizeof(double) +
           sym_eigen_blocks_iwork_length(p) * sizeof(lapack_int);
}

// Decomposes the blocks packed one after another in a: block k has order
// block_order(sizes[k]) and occupies that many squared elements
// (column-major, leading dimension its order); its eigenvalues go, ascending,
// to the next stretch of w. For jobz 'V' each block's region receives its
// eigenvectors. One single-threaded dsyevd call per non-empty block, with
// the workspace lengths of its order (block_*_length) whichever worker makes
// it, so the outputs do not depend on the number of workers or the order in
// which they finish. work and iwork hold the plan's workspaces
// (sym_eigen_blocks_*_length); the blocks are shared out among plan.workers
// threads (the caller's among them; fewer if threads cannot be started). The
// solver's status is not looked at; a failed block does not stop the loop.
// Requires every size valid for block_order and >= 0 after truncation, a
// holding their squares' sum of elements, w their sum, and a plan made for
// the same sizes and job letter.
void sym_eigen_blocks(const double* sizes, std::size_t count, char jobz, double* a, double* w,
                      const BlockPlan& plan, double* work, lapack_int* iwork);

}  // namespace spectrum

#endif
