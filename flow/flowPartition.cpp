// [val, Z] = flowPartition(CapacityMat, s, t): the maximum s-t flow value of
// the network whose arc i -> j has capacity CapacityMat(i, j), and the
// labelling of the nodes by a minimum cut.
#include "memory_guard.h"
#include "mexapi.h"
#include "platform.h"

#include "conversion_threads.h"
#include "engine_choice.h"
#include "min_cut.h"
#include "network.h"
#include "parallel.h"
#include "push_relabel.h"
#include "search_trees.h"
#include "trace.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

enum { IN_CAPACITY, IN_S, IN_T, IN_END };
enum { OUT_VAL, OUT_Z, OUT_END };

const char* const kUnbounded =
    "The flow is unbounded: CapacityMat has a path of infinite capacities from s to t.";
const char* const kTooManyEntries = "CapacityMat has too many entries in one node's row and column.";

// A 1-based node number, truncated toward zero, as a 0-based vertex; -1 when
// it names no node of 1 .. n (NaN included).
std::int32_t vertexOf(double node, std::uint64_t n) {
    if (!(node >= 1.0 && node < static_cast<double>(n) + 1.0)) return -1;
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(node) - 1);
}

// Bytes at the peak of a call, per stored entry and per node.
//   Dinic's method (network.h, max_flow.h): two 16-byte arcs and two 4-byte
//   usable_to per entry (40), and the room reserved for each phase's arcs
//   that lead on to t, 4 bytes an arc (8): 48; per node the list start and
//   size (12), while building the room and cursors (24) or, while solving,
//   the labels and their states (5), the lists of each level's vertices
//   (at most about 16: each keeps room for twice what it holds, and
//   vertices that left it until they are half of it), a carried
//   labelling's lists of vertices in doubt, lost, to settle and found (at
//   most 16), the phase's dead ends with their levels and heads of
//   saturated arcs (12), the search (36), the arcs into t, the marks of the
//   labellings and of the vertices that lead on, where each one's arcs
//   start and the lists of found vertices (30) and the sink side's
//   labelling queue (4): 131.
//   Search trees (search_trees.cpp) and push-relabel (push_relabel.cpp),
//   on the same compact network, with 32-bit capacities: the entries by
//   head and by tail (16) beside at most two 12-byte arcs per entry (24):
//   40; per node at most 36 while building, and while solving 37 (search
//   trees) or 48 (push-relabel: labels, bucket links, current arcs, excess,
//   bucket heads and the relabelling's queue, 36, beside the network's 12). With 64-bit capacities (chosen
//   when the capacities sum to 2^30 or more), 8 bytes more in each of the four arrays: 56 per entry.
// Measured (docs/performance.md): a 1000 x 1000 segmentation grid peaks at 127 MB, where
// this counts 300 MB (its pairs of opposite entries share one arc pair);
// 10^6 random arcs on 10^5 nodes at 45 MB, where this counts 46 MB.
constexpr std::uint64_t kBytesPerEntry = 48;  // Dinic's; the engines' 40 (which may hand over to Dinic's)
constexpr std::uint64_t kBytesPerEntryWide = 56;
constexpr std::uint64_t kBytesPerNode = 136;

// Whether the search trees could hold 64-bit capacities: the positive
// finite capacities sum to 2^30 or more.
template <class Value>
bool wideCapacities(std::uint64_t stored, Value value, int threads) {
    std::vector<double> sums(static_cast<std::size_t>(threads), 0.0);
    flow::run_parts(threads, [&](int p) {
        double sum = 0;
        const std::uint64_t to = flow::part_begin(stored, threads, p + 1);
        for (std::uint64_t k = flow::part_begin(stored, threads, p); k < to; ++k) {
            const double v = value(k);
            if (v > 0 && v < std::numeric_limits<double>::infinity()) sum += v;
        }
        sums[static_cast<std::size_t>(p)] = sum;
    });
    double sum = 0;
    for (double part : sums) sum += part;
    return sum >= 1073741823.0 - 1.0;
}

// s and t are read with mxGetScalar, which needs a number.
bool isRealNumber(const mxArray* a) { return (mxIsNumeric(a) || mxIsLogical(a)) && !mxIsComplex(a); }

// The capacity matrix as the kernels read it: entry (i, j) is the arc
// i -> j; a sparse logical matrix holds bytes, not doubles, and a true
// entry is capacity 1.
struct capacities {
    std::uint64_t n;
    const std::uint64_t* jc;
    const std::uint64_t* ir;
    const unsigned char* logicals;  // when logical, else null
    const double* values;           // when not logical, else null
};

enum class solved { finished, unbounded, tooManyEntries };

// The kernels' work, into the outputs' data: the whole-number engine `e`
// where it is one and takes the input, otherwise the network and Dinic's
// method. Every container of the kernels lives and dies in here, so the
// caller may raise a host error on what it returns.
solved solve(const capacities& c, std::int32_t s, std::int32_t t, flow::engine e, int threads, double* val,
             unsigned char* z, flow::trace* tr) {
    const flow::cut_side side = mexapi::labelsSinkSide ? flow::cut_side::sink : flow::cut_side::source;
    if (e != flow::engine::dinic) {
        std::vector<unsigned char> labels;
        const bool trees = e == flow::engine::search_trees;
        const flow::search_tree_result r =
            c.logicals
                ? (trees ? flow::search_tree_min_cut(c.n, c.jc, c.ir, c.logicals, s, t, side, labels, threads,
                                                     tr)
                         : flow::push_relabel_min_cut(c.n, c.jc, c.ir, c.logicals, s, t, side, labels,
                                                      threads, tr))
                : (trees
                       ? flow::search_tree_min_cut(c.n, c.jc, c.ir, c.values, s, t, side, labels, threads, tr)
                       : flow::push_relabel_min_cut(c.n, c.jc, c.ir, c.values, s, t, side, labels, threads,
                                                    tr));
        if (r.outcome == flow::search_tree_outcome::unbounded) return solved::unbounded;
        if (r.outcome == flow::search_tree_outcome::finished) {
            *val = r.value;
            std::copy(labels.begin(), labels.end(), z);
            return solved::finished;
        }
        if (tr) *tr = flow::trace{};  // declined: what follows is Dinic's
    }
    auto clock = std::chrono::steady_clock::now();
    flow::network g;
    const bool built = c.logicals ? flow::network_from_sparse(g, c.n, c.jc, c.ir, c.logicals, threads)
                                  : flow::network_from_sparse(g, c.n, c.jc, c.ir, c.values, threads);
    if (!built) return solved::tooManyEntries;
    if (flow::has_infinite_path(g, s, t)) return solved::unbounded;
    if (tr) {
        tr->engine = "Dinic";
        tr->threads = threads;
        tr->arcs = g.first[c.n];
        tr->convert = flow::lap(clock);
    }
    *val = flow::min_cut(g, z, s, t, side, tr, threads);
    flow::release(g, threads);
    return solved::finished;
}

// The trace of the call on the standard error, when MEXTOOLBOX_FLOW_TRACE is set.
void printTrace(const flow::trace& tr) {
    std::fprintf(stderr,
                 "flowPartition: %s, %d threads, %lld arcs; census %.1f ms, conversion %.1f ms, "
                 "flow %.1f ms, labelling %.1f ms",
                 tr.engine, tr.threads, static_cast<long long>(tr.arcs), 1e3 * tr.census, 1e3 * tr.convert,
                 1e3 * tr.solve, 1e3 * tr.label);
    if (tr.phases > 0)
        std::fprintf(stderr,
                     "; %lld phases, %lld augmenting paths, %lld arcs labelled, %lld arcs gathered, "
                     "%lld arcs searched; labellings %.1f ms, searches %.1f ms",
                     static_cast<long long>(tr.phases), static_cast<long long>(tr.paths),
                     static_cast<long long>(tr.label_arcs), static_cast<long long>(tr.gather_arcs),
                     static_cast<long long>(tr.search_arcs), 1e3 * tr.phase_labels, 1e3 * tr.phase_searches);
    if (tr.growths > 0)
        std::fprintf(stderr, "; %lld growths, %lld augmentations, %lld orphans; %d regions, %lld augmentations "
                     "within them, their runs %.1f ms",
                     static_cast<long long>(tr.growths), static_cast<long long>(tr.paths),
                     static_cast<long long>(tr.orphans), tr.regions, static_cast<long long>(tr.region_paths),
                     1e3 * tr.region_solve);
    if (tr.pushes > 0)
        std::fprintf(stderr, "; %lld pushes, %lld relabels, %lld global relabellings, %lld gaps",
                     static_cast<long long>(tr.pushes), static_cast<long long>(tr.relabels),
                     static_cast<long long>(tr.global_relabels), static_cast<long long>(tr.gaps));
    std::fprintf(stderr, "\n");
}

}  // namespace

void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // ---- check the call
    if (nrhs != IN_END)
        mexErrMsgTxt("[val, Z] = flowPartition(CapacityMat, s, t) requires 3 input arguments.");
    if (nlhs != OUT_END)
        mexErrMsgTxt("[val, Z] = flowPartition(CapacityMat, s, t) requires 2 output arguments.");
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

    const bool logical = mxIsLogical(capacity);
    const capacities c{n, mexapi::jc(capacity), mexapi::ir(capacity),
                       logical ? reinterpret_cast<const unsigned char*>(mxGetLogicals(capacity)) : nullptr,
                       logical ? nullptr : mxGetPr(capacity)};

    // ---- the engine: the one the rule picks from the network's shape
    // (engine_choice.h); a whole-number engine that declines the input
    // leaves it to Dinic's method
    const flow::engine engine = flow::choose_engine(n, c.jc, c.ir, s, t);
    const bool whole = engine != flow::engine::dinic;
    const int threads = flow::conversion_threads(c.jc[n]);

    // ---- the network, its engine's scratch and the outputs must fit
    {
        const std::uint64_t stored = c.jc[n];
        auto needFor = [&](bool wide) {
            mexapi::MemoryNeed need;
            need.scratch(stored, wide ? kBytesPerEntryWide : kBytesPerEntry).scratch(n, kBytesPerNode);
            // Dinic's conversion in parts: each part's rank of every row.
            if (threads > 1) need.scratch(n, 4 * static_cast<std::uint64_t>(threads));
            need.output(1, sizeof(double)).output(n, sizeof(mxLogical));
            if (whole) need.scratch(n, 1);  // the engine's labels, copied into Z
            return need;
        };
        // Where even 64-bit capacities fit, the pass that tells whether they
        // could arise is not needed.
        if (!whole || !mexapi::memoryCovers(needFor(true))) {
            const bool wide =
                whole && (logical ? wideCapacities(
                                        stored, [&c](std::uint64_t k) { return c.logicals[k] ? 1.0 : 0.0; },
                                        threads)
                                  : wideCapacities(
                                        stored, [&c](std::uint64_t k) { return c.values[k]; }, threads));
            mexapi::requireMemory(needFor(wide), "MATLAB:flowPartition:outOfMemory", nullptr);
        }
    }

    // ---- the outputs, then the kernels into them
    plhs[OUT_VAL] = mxCreateDoubleMatrix(1, 1, mxREAL);
    plhs[OUT_Z] = mxCreateLogicalMatrix(1, n);
    double* val = mxGetPr(plhs[OUT_VAL]);
    unsigned char* z = reinterpret_cast<unsigned char*>(mxGetLogicals(plhs[OUT_Z]));
    const bool tracing = std::getenv("MEXTOOLBOX_FLOW_TRACE") != nullptr;
    flow::trace tr;
    const solved outcome = solve(c, s, t, engine, threads, val, z, tracing ? &tr : nullptr);
    if (tracing && outcome == solved::finished) printTrace(tr);
    if (outcome == solved::tooManyEntries) mexErrMsgTxt(kTooManyEntries);
    if (outcome == solved::unbounded) mexErrMsgTxt(kUnbounded);
}
