// Shared by the flow kernel tests: compressed-sparse-column matrices built
// from arc lists, bit patterns of doubles, and the side of the cut the tests
// label, with suite names that tell the two sides apart (the tests are built
// once for each: FLOW_TEST_SINK_SIDE, by default the platform's side).
#ifndef FLOW_TESTS_SPARSE_FIXTURE_H
#define FLOW_TESTS_SPARSE_FIXTURE_H

#include "min_cut.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#ifndef FLOW_TEST_SINK_SIDE
#  include "../../host/platform.h"
#  define FLOW_TEST_SINK_SIDE MEXAPI_LABEL_SINK_SIDE
#endif

#if FLOW_TEST_SINK_SIDE
#  define FLOW_SUITE(name) name##SinkSide
#else
#  define FLOW_SUITE(name) name##SourceSide
#endif

namespace flow_test {

// The side of the cut these tests label.
constexpr bool labels_sink_side = FLOW_TEST_SINK_SIDE != 0;
constexpr flow::cut_side side = labels_sink_side ? flow::cut_side::sink : flow::cut_side::source;

inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Compressed sparse columns, rows in the given order within a column
// (repeats kept).
struct sparse_matrix {
    std::uint64_t n = 0;
    std::vector<std::uint64_t> jc, ir;
    std::vector<double> pr;
};

// The matrix whose entry (from, to) is cap, for any record with those fields.
template <class Arc>
sparse_matrix to_sparse(std::uint64_t n, std::vector<Arc> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Arc& a, const Arc& b) {
        return std::tie(a.to, a.from) < std::tie(b.to, b.from);
    });
    sparse_matrix m;
    m.n = n;
    m.jc.assign(n + 1, 0);
    for (const Arc& e : entries) {
        m.ir.push_back(static_cast<std::uint64_t>(e.from));
        m.pr.push_back(e.cap);
        ++m.jc[static_cast<std::uint64_t>(e.to) + 1];
    }
    for (std::uint64_t j = 0; j < n; ++j) m.jc[j + 1] += m.jc[j];
    return m;
}

}  // namespace flow_test

#endif
