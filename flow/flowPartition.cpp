// [val, Z] = flowPartition(CapacityMat, s, t): the maximum s-t flow value of
// the network whose arc i -> j has capacity CapacityMat(i, j), and the
// labelling of the nodes by a minimum cut.
#include "memory_guard.h"
#include "mexapi.h"

#include "max_flow.h"
#include "min_cut.h"
#include "network.h"
#include "whole_flow.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

enum { IN_CAPACITY, IN_S, IN_T, IN_END };
enum { OUT_VAL, OUT_Z, OUT_END };

// A 1-based node number, truncated toward zero, as a 0-based vertex; -1 when
// it names no node of 1 .. n (NaN included).
std::int32_t vertexOf(double node, std::uint64_t n) {
    if (!(node >= 1.0 && node < static_cast<double>(n) + 1.0)) return -1;
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(node) - 1);
}

// Bytes at the peak of a call, per stored entry and per node.
//   Dinic's method (network.h): two 16-byte arcs and two 4-byte usable_to
//   per entry (40); per node the list start and size (12), while building
//   the room and cursors (24) or, while solving, the levels (8), the search
//   (36) and the labelling's queue (4): 60.
//   Search trees (whole_flow.cpp), with 32-bit capacities: the entries by
//   head and by tail (16) beside at most two 12-byte arcs per entry (24):
//   40; per node at most 36 while building and 37 while solving. With
//   64-bit capacities (chosen when the capacities sum to 2^30 or more), 8
//   bytes more in each of the four arrays: 56 per entry.
// Measured (README): a 1000 x 1000 segmentation grid peaks at 127 MB, where
// this counts 300 MB (its pairs of opposite entries share one arc pair);
// 10^6 random arcs on 10^5 nodes at 45 MB, where this counts 46 MB.
constexpr std::uint64_t kBytesPerEntry = 40;
constexpr std::uint64_t kBytesPerEntryWide = 56;
constexpr std::uint64_t kBytesPerNode = 64;

// Whether the search trees could hold 64-bit capacities: the positive
// finite capacities sum to 2^30 or more.
template <class Value>
bool wideCapacities(std::uint64_t stored, Value value) {
    double sum = 0;
    for (std::uint64_t k = 0; k < stored; ++k) {
        const double v = value(k);
        if (v > 0 && v < std::numeric_limits<double>::infinity()) sum += v;
    }
    return sum >= 1073741823.0 - 1.0;
}

// s and t are read with mxGetScalar, which needs a number.
bool isRealNumber(const mxArray* a) {
    return (mxIsNumeric(a) || mxIsLogical(a)) && !mxIsComplex(a);
}

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs != IN_END) mexErrMsgTxt("[val, Z] = flowPartition(CapacityMat, s, t) requires 3 input arguments.");
    if (nlhs != OUT_END) mexErrMsgTxt("[val, Z] = flowPartition(CapacityMat, s, t) requires 2 output arguments.");
    const mxArray* capacity = prhs[IN_CAPACITY];
    const mxArray* sArg = prhs[IN_S];
    const mxArray* tArg = prhs[IN_T];
    if (!mxIsSparse(capacity)) mexErrMsgTxt("CoapacityMat must be sparse");
    if (mexapi::rows(sArg) != 1 || mexapi::rows(tArg) != 1 || mexapi::cols(sArg) != 1 ||
        mexapi::cols(tArg) != 1)
        mexErrMsgTxt("s and t must be scalar.");
    if (mexapi::rows(capacity) != mexapi::cols(capacity)) mexErrMsgTxt("CapacityMat must be square.");
    const std::uint64_t n = mexapi::cols(capacity);

    // Vertices, positions and labels are 32-bit; node numbers must name nodes.
    if (n > static_cast<std::uint64_t>(flow::max_list_length))
        mexErrMsgTxt("CapacityMat must have at most 2147483647 rows and columns.");
    if (!isRealNumber(sArg) || !isRealNumber(tArg)) mexErrMsgTxt("s and t must be real numbers.");
    const std::int32_t s = vertexOf(mxGetScalar(sArg), n);
    const std::int32_t t = vertexOf(mxGetScalar(tArg), n);
    if (s < 0 || t < 0) mexErrMsgTxt("s and t must be node numbers from 1 to size(CapacityMat, 1).");
    if (s == t) mexErrMsgTxt("s and t must be different nodes.");

    // Entry (i, j) is the arc i -> j; a sparse logical matrix holds bytes,
    // not doubles: a true entry is capacity 1.
    const std::uint64_t* jc = mexapi::jc(capacity);
    const std::uint64_t* ir = mexapi::ir(capacity);
    const bool logical = mxIsLogical(capacity);
    const unsigned char* logicals = logical ? reinterpret_cast<const unsigned char*>(mxGetLogicals(capacity)) : nullptr;
    const double* values = logical ? nullptr : mxGetPr(capacity);

    // ---- the network, its engine's scratch and the outputs must fit
    const bool trees = flow::search_trees_pay(n, jc, ir, s, t);
    {
        const std::uint64_t stored = jc[n];
        const bool wide = trees && (logical ? wideCapacities(stored, [logicals](std::uint64_t k) {
                                        return logicals[k] ? 1.0 : 0.0;
                                    })
                                            : wideCapacities(stored, [values](std::uint64_t k) {
                                                  return values[k];
                                              }));
        mexapi::MemoryNeed need;
        need.scratch(stored, wide ? kBytesPerEntryWide : kBytesPerEntry).scratch(n, kBytesPerNode);
        need.output(1, sizeof(double)).output(n, sizeof(mxLogical));
        if (trees) need.scratch(n, 1);  // the engine's labels, copied into Z
        mexapi::requireMemory(need, "MATLAB:flowPartition:outOfMemory", nullptr);
    }

    // ---- whole-number capacities on graphs where it pays: the search-tree
    // engine, with the procedure's val and Z
    if (trees) {
        std::vector<unsigned char> side;
        const flow::whole_result whole = logical ? flow::whole_min_cut(n, jc, ir, logicals, s, t, side)
                                                 : flow::whole_min_cut(n, jc, ir, values, s, t, side);
        if (whole.outcome == flow::whole_outcome::unbounded) {
            std::vector<unsigned char>().swap(side);
            mexErrMsgTxt("The flow is unbounded: CapacityMat has a path of infinite capacities from s to t.");
        }
        if (whole.outcome == flow::whole_outcome::finished) {
            plhs[OUT_VAL] = mxCreateDoubleMatrix(1, 1, mxREAL);
            plhs[OUT_Z] = mxCreateLogicalMatrix(1, n);
            *mxGetPr(plhs[OUT_VAL]) = whole.value;
            std::copy(side.begin(), side.end(), reinterpret_cast<unsigned char*>(mxGetLogicals(plhs[OUT_Z])));
            return;
        }
    }

    // ---- otherwise: the network and Dinic's method
    flow::network g;
    const bool built = logical ? flow::network_from_sparse(g, n, jc, ir, logicals)
                               : flow::network_from_sparse(g, n, jc, ir, values);
    // The host's error does not return: release the network before it.
    if (!built) mexErrMsgTxt("CapacityMat has too many entries in one node's row and column.");
    if (flow::has_infinite_path(g, s, t)) {
        g = flow::network();
        mexErrMsgTxt("The flow is unbounded: CapacityMat has a path of infinite capacities from s to t.");
    }

    // ---- outputs and the kernel
    plhs[OUT_VAL] = mxCreateDoubleMatrix(1, 1, mxREAL);
    plhs[OUT_Z] = mxCreateLogicalMatrix(1, n);
    double* val = mxGetPr(plhs[OUT_VAL]);
    unsigned char* labels = reinterpret_cast<unsigned char*>(mxGetLogicals(plhs[OUT_Z]));
    *val = flow::min_cut(g, labels, s, t);
}
