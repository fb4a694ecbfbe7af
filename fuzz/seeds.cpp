// Writes the seed corpora, fuzz/corpus/<plug-in>/<case>, from the documented
// edge cases of each plug-in and the inputs around them: fuzz_seeds <dir>.
#include "decoder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

using fuzz::Writer;
using E = Writer::Entry;

namespace {

// NaN fails every ordered comparison, so a range test written as x < 1 || x > n lets it through.
// Cases below put it where a count, an index or a flag is expected.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
// Powers of two are exact in a double. 2^31, 2^32, 2^63 and 2^64 are the first values past int32,
// uint32, int64 and uint64, where converting without a range check goes wrong. At 2^53 doubles
// stop holding odd integers, so p53 + 1 equals p53.
const double p31 = 2147483648.0, p32 = 4294967296.0, p53 = 9007199254740992.0,
             p63 = 9223372036854775808.0, p64 = 18446744073709551616.0;

using Cases = std::vector<std::pair<std::string, Writer>>;

// Starts a case. nrhs must match the number of arrays chained after it: missing bytes read as 0,
// so a shortfall decodes as 0 by 0 doubles, and surplus arrays are not read. Keep nlhs below 6 and
// nrhs below 7, or the format's modulo changes them.
Writer call(int nlhs, int nrhs) { return Writer(nlhs, nrhs); }

// Cases of a sparse capacity matrix followed by two node numbers. Entries count rows and columns
// from 0 while the nodes count from 1, so {0, 1, 3} with nodes 1 and 2 is an arc of capacity 3
// from the first node to the second.
Cases flowPartition() {
    Cases c;
    auto net = [&](const char* name, std::uint64_t n, const std::vector<E>& arcs, double s, double t,
                   std::uint8_t kind = fuzz::Double) {
        // The chain returns a reference to the temporary made by call(), so the Writer has to be
        // copied into the pair within this same expression; a stored reference would dangle.
        c.emplace_back(name, call(2, 3).sparse(n, n, arcs, kind).scalar(s).scalar(t));
    };
    net("one_arc", 2, {{0, 1, 3}}, 1, 2);
    net("path", 3, {{0, 1, 1}, {1, 2, 1}}, 1, 3);
    // In the case before, either arc is a minimum cut. Here the capacities are 1 and 2, so only
    // the first arc is, which settles the side of the middle node.
    net("path_wide_end", 3, {{0, 1, 1}, {1, 2, 2}}, 1, 3);
    // The arc runs from node 2 to node 1, so nothing can flow from 1 to 2 unless the matrix is
    // read transposed.
    net("arc_below_diagonal", 2, {{1, 0, 5}}, 1, 2);
    // 2.9 truncates to node 2, which has an arc of 4 to the sink; rounding would give 3, the sink
    // itself.
    net("fractional_source", 3, {{1, 2, 4}, {0, 1, 1}}, 2.9, 3);
    net("diagonal_entry", 3, {{0, 1, 1}, {1, 1, 7}, {1, 2, 1}}, 1, 3);
    net("odd_capacities", 4, {{0, 1, 0}, {0, 2, -1}, {1, 3, NaN}, {2, 3, Inf}, {0, 3, 1e-300}}, 1, 4);
    // Pushing an infinite flow leaves Inf - Inf, which is NaN, as the residual capacity.
    net("infinite_path", 3, {{0, 1, Inf}, {1, 2, Inf}}, 1, 3);
    // The two routes carry 1e-300 and 1, and their sum rounds to exactly 1, so the smaller flow
    // vanishes in the total.
    net("tiny_and_huge", 4, {{0, 1, 1e300}, {1, 2, 1e-300}, {0, 2, 1}, {2, 3, 1e300}}, 1, 4);
    net("layered", 8,
        {{0, 1, 3}, {0, 2, 2}, {1, 3, 2}, {2, 3, 1}, {1, 4, 2}, {2, 5, 3}, {3, 6, 4}, {4, 6, 1},
         {5, 6, 2}, {6, 7, 5}, {3, 4, 1}, {5, 4, 1}, {4, 2, 1}},
        1, 8);
    net("source_is_sink", 3, {{0, 1, 1}, {1, 2, 1}}, 2, 2);
    net("source_zero", 3, {{0, 1, 1}}, 0, 3);
    net("sink_beyond", 3, {{0, 1, 1}}, 1, 4);
    net("source_nan", 3, {{0, 1, 1}}, NaN, 3);
    net("source_negative", 3, {{0, 1, 1}}, -1, 3);
    // 2^32 + 1 cut to 32 bits is 1, a valid node, so the range has to be checked before narrowing.
    net("source_wraps_32", 3, {{0, 1, 1}}, p32 + 1, 3);
    net("source_2_64", 3, {{0, 1, 1}}, p64, 3);
    net("sink_inf", 3, {{0, 1, 1}}, 1, Inf);
    net("no_nodes", 0, {}, 1, 1);
    net("logical_capacities", 3, {{0, 1, 1}, {1, 2, 1}}, 1, 3, fuzz::Logical);
    // Imaginary parts are the last parameter of sparse(), so the slack of 0 has to be spelled out
    // before them.
    c.emplace_back("complex_capacities",
                   call(2, 3).sparse(2, 2, {{0, 1, 3}}, fuzz::Double, 0, {4}).scalar(1).scalar(2));
    // Two entries are stored in room for five, so a loop has to end at the last column pointer and
    // not at nzmax.
    c.emplace_back("slack_room", call(2, 3).sparse(3, 3, {{0, 1, 1}, {1, 2, 1}}, fuzz::Double, 3).scalar(1).scalar(3));
    c.emplace_back("one_output", call(1, 3).sparse(2, 2, {{0, 1, 3}}).scalar(1).scalar(2));
    c.emplace_back("four_inputs", call(2, 4).sparse(2, 2, {{0, 1, 3}}).scalar(1).scalar(2).scalar(0));
    // Values are column-major: the 3 is third, hence row 0, column 1, the same matrix as one_arc
    // but stored full.
    c.emplace_back("dense", call(2, 3).full(fuzz::Double, {2, 2}, {0, 0, 3, 0}).scalar(1).scalar(2));
    c.emplace_back("row_source", call(2, 3).sparse(2, 2, {{0, 1, 3}}).full(fuzz::Double, {1, 2}, {1, 2}).scalar(2));
    c.emplace_back("not_square", call(2, 3).sparse(3, 4, {{0, 1, 3}}).scalar(1).scalar(2));
    c.emplace_back("integer_nodes", call(2, 3).sparse(2, 2, {{0, 1, 3}}).full(fuzz::Int8, {1, 1}, {1}).full(fuzz::Single, {1, 1}, {2}));
    c.emplace_back("no_input", call(2, 0));
    return c;
}

// Cases of two numbers n and k, shared by the two enumerating plug-ins. The flag changes only the
// pairs whose effect depends on the count, C(n, k) without repetition and C(n + k - 1, k) with it.
Cases enumerator(bool repetition) {
    Cases c;
    auto nk = [&](const char* name, double n, double k, int nlhs = 1) {
        c.emplace_back(name, call(nlhs, 2).scalar(n).scalar(k));
    };
    nk("four_two", 4, 2);
    nk("three_three", 3, 3);
    nk("one_one", 1, 1);
    nk("five_one", 5, 1);
    // Truncation gives 4 and 2, the same call as four_two, while rounding would give 5 and 2.
    nk("truncated", 4.9, 2.2);
    nk("fractional_k", 3, 0.5);
    nk("zero_zero", 0, 0);
    // There is no 3-subset of 2 things, but there are C(4, 3) = 4 multisets, so this case is empty
    // for one plug-in only.
    nk("k_above_n", 2, 3);
    nk("zero_one", 0, 1);
    // Both pairs lead to row 68 of Pascal's triangle, whose middle entry C(68, 34), about 2.85e19,
    // exceeds 2^64, about 1.84e19. With repetition, 35 and 34 count exactly that entry; without
    // it, C(68, 68) is just 1, but building the whole row overflows.
    nk("overflow", repetition ? 35 : 68, repetition ? 34 : 68);
    // Row 67 is the last one that fits unsigned 64 bits: its middle entry C(67, 33) is about
    // 1.42e19.
    nk("largest_row", 67, 67);
    nk("zero_outputs", 4, 2, 0);
    nk("two_outputs", 4, 2, 2);
    nk("three_outputs", 4, 2, 3);
    nk("nan", NaN, 2);
    nk("inf", Inf, 1);
    nk("negative", -1, 1);
    nk("k_negative", 3, -2);
    nk("n_2_31", p31, 1);
    nk("n_2_32", p32, 1);
    // n cut to 32 bits would be 1. The true number of pairs is 2^63 + 2^31, which fits uint64 but
    // not int64.
    nk("n_2_32_k_2", p32 + 1, 2);
    nk("n_2_53", p53, 1);
    nk("n_2_64", p64, 1);
    // Here and in the next case n is chosen so that the count stays at 0 or 1. The size of k alone
    // is then what strains the arithmetic, as in one row of 2^63 columns.
    nk("k_2_32", repetition ? 0 : p32, p32);
    nk("k_2_63", repetition ? 1 : p63, p63);
    // C(30, 15) is 155117520, small for a 64-bit integer, yet that many rows of 15 doubles take
    // about 18.6 GB.
    nk("big_output", 30, 15);
    // With repetition this is one row of a million columns; without it k exceeds n and there is
    // nothing to list.
    nk("long_column", 1, 1e6);
    c.emplace_back("three_inputs", call(3, 3).scalar(4).scalar(2).scalar(1));
    c.emplace_back("row_first", call(1, 2).full(fuzz::Double, {1, 2}, {4, 2}).scalar(2));
    c.emplace_back("integer_class", call(1, 2).full(fuzz::Int32, {1, 1}, {4}).scalar(2));
    c.emplace_back("complex", call(1, 2).full(fuzz::Double, {1, 1}, {4}, {1}).scalar(2));
    c.emplace_back("sparse", call(1, 2).sparse(1, 1, {{0, 0, 4}}).scalar(2));
    c.emplace_back("empty", call(1, 2).empty().scalar(2));
    return c;
}

// Cases of values, optional weights and optional group bounds, in that order. Bounds are 0-based
// starts closed by an end: {0, 2, 4} splits four values into the first two and the last two.
Cases groupIsoFit() {
    Cases c;
    c.emplace_back("increasing", call(2, 1).full(fuzz::Double, {2, 1}, {1, 2}));
    c.emplace_back("decreasing", call(2, 1).full(fuzz::Double, {2, 1}, {2, 1}));
    c.emplace_back("weighted", call(2, 2).full(fuzz::Double, {2, 1}, {1, 2}).full(fuzz::Double, {2, 1}, {3, 1}));
    c.emplace_back("groups", call(2, 3).full(fuzz::Double, {4, 1}, {1, 2, 3, 4}).full(fuzz::Double, {4, 1}, {1, 1, 1, 1}).full(fuzz::Double, {3, 1}, {0, 2, 4}));
    c.emplace_back("one_group", call(2, 2).full(fuzz::Double, {4, 1}, {1, 2, 3, 4}).full(fuzz::Double, {4, 1}, {1, 1, 1, 1}));
    // 1.9 truncates to 1 and splits the values into {3} and {1, 2}; rounded to 2 it would give {3,
    // 1} and {2}.
    c.emplace_back("fractional_bounds", call(2, 3).full(fuzz::Double, {3, 1}, {3, 1, 2}).full(fuzz::Double, {3, 1}, {1, 1, 1}).full(fuzz::Double, {3, 1}, {0, 1.9, 3}));
    // Row 1 is absent and row 3 is a stored zero, so the column reads 1, 0, 3, 0. Only three
    // values are stored for four rows, and taking the data as a full column would run past them.
    c.emplace_back("sparse_b", call(2, 1).sparse(4, 1, {{0, 0, 1}, {2, 0, 3}, {3, 0, 0}}));
    c.emplace_back("sparse_b_slack", call(2, 1).sparse(4, 1, {{1, 0, 5}}, fuzz::Double, 2));
    // The first column repeats the weights of the weighted case; the 9s change the result only if
    // the second column is read as well.
    c.emplace_back("wide_w", call(2, 2).full(fuzz::Double, {2, 1}, {1, 2}).full(fuzz::Double, {2, 2}, {3, 1, 9, 9}));
    c.emplace_back("row_w", call(2, 2).full(fuzz::Double, {2, 1}, {1, 2}).full(fuzz::Double, {1, 2}, {3, 1}));
    c.emplace_back("sparse_w", call(2, 2).full(fuzz::Double, {2, 1}, {1, 2}).sparse(2, 1, {{0, 0, 1}}));
    c.emplace_back("sparse_b_w_mismatch", call(2, 2).sparse(3, 1, {{0, 0, 1}}).sparse(2, 1, {{0, 0, 1}}));
    // The bounds end at 4 although there are five values, so the last value belongs to no group.
    c.emplace_back("bounds_short", call(2, 3).full(fuzz::Double, {5, 1}, {5, 4, 3, 2, 1}).full(fuzz::Double, {5, 1}, {1, 1, 1, 1, 1}).full(fuzz::Double, {3, 1}, {0, 2, 4}));
    c.emplace_back("bounds_row", call(2, 3).full(fuzz::Double, {5, 1}, {5, 4, 3, 2, 1}).full(fuzz::Double, {5, 1}, {1, 1, 1, 1, 1}).full(fuzz::Double, {1, 3}, {0, 2, 5}));
    // The first bound is not stored and has to be read as 0, which makes the bounds 0 and 2.
    c.emplace_back("sparse_bounds", call(2, 3).full(fuzz::Double, {2, 1}, {1, 2}).full(fuzz::Double, {2, 1}, {1, 1}).sparse(2, 1, {{1, 0, 2}}));
    // The bounds fall, go negative, exceed the length and include NaN, but the last is the correct
    // 4. Checking only the end would accept them.
    c.emplace_back("bounds_wild", call(2, 3).full(fuzz::Double, {4, 1}, {1, 2, 3, 4}).full(fuzz::Double, {4, 1}, {1, 0, -1, NaN}).full(fuzz::Double, {5, 1}, {3, -1, 9, NaN, 4}));
    c.emplace_back("bounds_huge", call(2, 3).full(fuzz::Double, {4, 1}, {1, 2, 3, 4}).full(fuzz::Double, {4, 1}, {1, 1, 1, 1}).full(fuzz::Double, {4, 1}, {p63, p64, Inf, 4}));
    c.emplace_back("bounds_only_n", call(2, 3).full(fuzz::Double, {2, 1}, {1, 2}).full(fuzz::Double, {2, 1}, {1, 1}).full(fuzz::Double, {1, 1}, {2}));
    c.emplace_back("bounds_empty", call(2, 3).full(fuzz::Double, {2, 1}, {1, 2}).full(fuzz::Double, {2, 1}, {1, 1}).empty(0, 1));
    c.emplace_back("bounds_nan_last", call(2, 3).full(fuzz::Double, {2, 1}, {1, 2}).full(fuzz::Double, {2, 1}, {1, 1}).full(fuzz::Double, {2, 1}, {0, NaN}));
    c.emplace_back("w_no_column", call(2, 2).full(fuzz::Double, {2, 1}, {1, 2}).empty(2, 0));
    c.emplace_back("b_row", call(1, 1).full(fuzz::Double, {1, 3}, {1, 2, 3}));
    c.emplace_back("b_empty", call(2, 1).empty(0, 1));
    c.emplace_back("b_zero_by_zero", call(2, 1).empty());
    // 2^32 rows without columns hold no elements, and the row count becomes 0 if cut to 32 bits.
    c.emplace_back("b_tall_empty", call(2, 1).empty(1ull << 32, 0));
    c.emplace_back("four_inputs", call(1, 4).scalar(1).scalar(1).scalar(1).scalar(1));
    c.emplace_back("three_outputs", call(3, 1).scalar(1));
    c.emplace_back("no_input", call(1, 0));
    c.emplace_back("no_output", call(0, 1).full(fuzz::Double, {3, 1}, {1, 3, 2}));
    c.emplace_back("weights_odd", call(2, 2).full(fuzz::Double, {4, 1}, {1, 2, 3, 4}).full(fuzz::Double, {4, 1}, {0, -1, Inf, 1e-300}));
    c.emplace_back("values_odd", call(2, 1).full(fuzz::Double, {5, 1}, {NaN, Inf, -Inf, 1e300, -0.0}));
    c.emplace_back("single_b", call(2, 1).full(fuzz::Single, {3, 1}, {1, 2, 3}));
    c.emplace_back("complex_b", call(2, 1).full(fuzz::Double, {2, 1}, {1, 2}, {1, 1}));
    c.emplace_back("char_b", call(2, 1).full(fuzz::Char, {2, 1}, {65, 66}));
    return c;
}

// The eigenvalues are 2 and 2 plus or minus the square root of 2. Made without a call header, so
// array() can append it to a call.
Writer symmetric3() { return Writer().full(fuzz::Double, {3, 3}, {2, 1, 0, 1, 2, 1, 0, 1, 2}); }

// Cases of a square matrix with an optional flag.
Cases fullSpectrum() {
    Cases c;
    c.emplace_back("empty", call(2, 1).empty());
    c.emplace_back("one", call(2, 1).scalar(5));
    // Column-major, so the 9s lie below the diagonal. The upper triangle is that of symmetric3(),
    // and a solver reading only that part gets the same eigenvalues.
    c.emplace_back("upper_only", call(2, 1).full(fuzz::Double, {3, 3}, {2, 9, 9, 1, 2, 9, 0, 1, 2}));
    // Labels take the number of cases so far, so these are flag_3 to flag_11; a case inserted
    // above renumbers them. The values cover truncation (1.7 to 1, 0.9 to 0) and the first
    // integers outside int32 on both sides.
    for (double f : {1.0, 1.7, 0.0, 0.9, 2.0, -1.0, NaN, p31, -p31 - 1})
        c.emplace_back("flag_" + std::to_string(static_cast<int>(c.size())),
                       call(2, 2).full(fuzz::Double, {3, 3}, {2, 1, 0, 1, 2, 1, 0, 1, 2}).scalar(f));
    c.emplace_back("zero_eigenvalue", call(2, 1).full(fuzz::Double, {2, 2}, {1, 1, 1, 1}));
    c.emplace_back("identity", call(2, 1).pattern(fuzz::Double, {8, 8}, fuzz::Identity));
    c.emplace_back("ramp", call(2, 1).pattern(fuzz::Double, {12, 12}, fuzz::Ramp));
    c.emplace_back("nan", call(2, 1).full(fuzz::Double, {2, 2}, {NaN, 1, 1, 2}));
    c.emplace_back("inf", call(2, 1).full(fuzz::Double, {2, 2}, {Inf, 1, 1, -Inf}));
    // The eigenvalues, about 1.4e300 in size, are representable, but squaring an entry overflows
    // unless the matrix is scaled first.
    c.emplace_back("huge", call(2, 1).full(fuzz::Double, {2, 2}, {1e300, 1e300, 1e300, -1e300}));
    c.emplace_back("sparse_not_square", call(2, 1).sparse(2, 3, {{0, 0, 1}}));
    c.emplace_back("sparse", call(2, 1).sparse(2, 2, {{0, 0, 1}}));
    c.emplace_back("three_inputs", call(2, 3).scalar(1).scalar(1).scalar(1));
    c.emplace_back("three_outputs", call(3, 1).scalar(1));
    c.emplace_back("one_output", call(1, 1).full(fuzz::Double, {2, 2}, {2, 1, 1, 2}));
    c.emplace_back("no_output", call(0, 1).full(fuzz::Double, {2, 2}, {2, 1, 1, 2}));
    c.emplace_back("no_input", call(2, 0));
    c.emplace_back("flag_empty", call(2, 2).scalar(1).empty());
    c.emplace_back("flag_int8", call(2, 2).scalar(1).full(fuzz::Int8, {1, 1}, {1}));
    // The imaginary parts make the matrix Hermitian. Its real part alone is symmetric too, with
    // eigenvalues 1 and 3, so ignoring the imaginary part gives a plausible but different answer.
    c.emplace_back("complex", call(2, 1).full(fuzz::Double, {2, 2}, {2, 1, 1, 2}, {0, 1, -1, 0}));
    c.emplace_back("single", call(2, 1).full(fuzz::Single, {2, 2}, {2, 1, 1, 2}));
    c.emplace_back("logical", call(2, 1).full(fuzz::Logical, {2, 2}, {1, 0, 0, 1}));
    c.emplace_back("nd", call(2, 1).full(fuzz::Double, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Cut to 32 bits, the column count is 0 and the matrix looks like a square 0 by 0 one.
    c.emplace_back("zero_by_huge", call(2, 1).empty(0, 1ull << 32));
    return c;
}

// Options record: fields by index 0 range, 1 abstol, 2 jobz, 3 other.
Writer options(double range, double abstol = 0) {
    return Writer().record({1, 1}, {0, 1}, {Writer().scalar(range), Writer().scalar(abstol)});
}

// Cases of a matrix, a lower and an upper limit and an options record. The range code decides how
// the limits are read: 2 takes them as values, 3 as 1-based positions among the eigenvalues.
Cases selectSpectrum() {
    Cases c;
    Writer diag123 = Writer().full(fuzz::Double, {3, 3}, {1, 0, 0, 0, 2, 0, 0, 0, 3});
    auto sel = [&](const std::string& name, const Writer& a, const Writer& lo, const Writer& hi,
                   const Writer& opt, int nlhs = 3) {
        c.emplace_back(name, call(nlhs, 4).array(a).array(lo).array(hi).array(opt));
    };
    Writer e = Writer().empty();
    // The return type is deduced as a plain Writer, so the temporary is copied out and no
    // reference to it escapes.
    auto s = [](double v) { return Writer().scalar(v); };
    for (double code : {1.0, 0.0, 4.0, -1.0, NaN, p63, Inf})
        sel("all_" + std::to_string(static_cast<int>(c.size())), symmetric3(), e, e, options(code));
    sel("value_none", diag123, s(5), s(6), options(2));
    // Both limits are eigenvalues, so the treatment of the ends shows: (1, 2] holds one
    // eigenvalue, [1, 2] two.
    sel("value_half_open", diag123, s(1), s(2), options(2));
    // 2.7 truncates to code 2; rounded to 3, the same limits would be taken as positions and
    // select the eigenvalues 1 and 2.
    sel("value_truncated_code", diag123, s(1), s(2), options(2.7));
    sel("value_reversed", diag123, s(2), s(1), options(2));
    sel("value_nan", diag123, s(NaN), s(2), options(2));
    sel("value_everything", diag123, s(-Inf), s(Inf), options(2));
    Writer four = Writer().full(fuzz::Double, {4, 4}, {4, 1, 0, 0, 1, 3, 1, 0, 0, 1, 2, 1, 0, 0, 1, 1});
    // Truncation selects positions 2 to 4, three eigenvalues; rounding would start at 3 and select
    // two.
    sel("index_truncated", four, s(2.9), s(4.2), options(3));
    sel("index_code_399", four, s(1), s(2), options(3.99));
    sel("index_zero", four, s(0), s(2), options(3));
    sel("index_beyond", four, s(1), s(5), options(3));
    sel("index_reversed", four, s(3), s(2), options(3));
    // -2^63 fits int64 but 2^63 does not, so only the lower limit is out of range for a
    // conversion.
    sel("index_huge", four, s(p63), s(-p63), options(3));
    sel("index_nan", four, s(NaN), s(NaN), options(3));
    sel("bounds_empty", four, e, e, options(3));
    sel("abstol_odd", four, e, e, options(1, NaN));
    sel("abstol_huge", four, e, e, options(1, 1e300));
    sel("empty_matrix", e, e, e, options(1));
    // A matrix of order 0 has no first eigenvalue, so even position 1 is beyond the end.
    sel("empty_matrix_index", e, s(1), s(1), options(3));
    sel("one_output", diag123, e, e, options(1), 1);
    sel("no_output", diag123, e, e, options(1), 0);
    sel("missing_abstol", diag123, e, e, Writer().record({1, 1}, {0}, {s(1)}));
    sel("missing_range", diag123, e, e, Writer().record({1, 1}, {1}, {s(0)}));
    // The fields exist but hold no array, which differs from the missing-field cases above: a
    // lookup of the field number succeeds while the value is absent.
    sel("unset_fields", diag123, e, e, Writer().record({1, 1}, {0, 1, 2}, {Writer(), Writer(), Writer()}));
    // The fields come in the order jobz, range, abstol, so they have to be found by name and not
    // by position.
    sel("jobz", diag123, e, e, Writer().record({1, 1}, {2, 0, 1}, {Writer().full(fuzz::Char, {1, 1}, {78}), s(1), s(0)}));
    sel("record_empty", diag123, e, e, Writer().record({0, 0}, {0, 1}, {}));
    // Values run through the fields of one element before the next: the first element has range 1
    // and abstol 0, the second range 3 and abstol 0.
    sel("record_two", diag123, e, e, Writer().record({1, 2}, {0, 1}, {s(1), s(0), s(3), s(0)}));
    // Character code 50 is the digit 2, so reading the element as a number gives 50 and not range
    // code 2.
    sel("range_char", diag123, e, e, Writer().record({1, 1}, {0, 1}, {Writer().full(fuzz::Char, {1, 1}, {50}), s(0)}));
    sel("range_empty", diag123, e, e, Writer().record({1, 1}, {0, 1}, {e, s(0)}));
    sel("options_not_record", diag123, e, e, s(1));
    sel("sparse_not_square", Writer().sparse(2, 3, {{0, 0, 1}}), e, e, options(1));
    sel("complex", Writer().full(fuzz::Double, {2, 2}, {2, 1, 1, 2}, {0, 1, -1, 0}), e, e, options(1));
    c.emplace_back("five_inputs", call(3, 5).scalar(1).scalar(1).scalar(1).scalar(1).scalar(1));
    c.emplace_back("four_outputs", call(4, 4).scalar(1).scalar(1).scalar(1).scalar(1));
    c.emplace_back("one_input", call(3, 1).scalar(1));
    c.emplace_back("no_input", call(3, 0));
    return c;
}

// Cases of blocks stored one after another, their orders, and an optional flag. A block of order k
// takes k * k values, so the squares of the orders have to add up to the number of values.
Cases blockSpectrum() {
    Cases c;
    auto blk = [&](const std::string& name, Writer w) { c.emplace_back(name, std::move(w)); };
    blk("side_by_side", call(2, 2).full(fuzz::Double, {2, 6}, {2, 1, 1, 2, 1, 0, 0, 1, 3, 1, 1, 3}).full(fuzz::Double, {1, 3}, {2, 2, 2}));
    // Ten values are one block of order 1 (the 5) followed by one of order 3.
    blk("mixed_orders", call(2, 2).full(fuzz::Double, {10, 1}, {5, 2, 1, 0, 1, 2, 1, 0, 1, 2}).full(fuzz::Double, {1, 2}, {1, 3}));
    blk("single_block", call(2, 2).full(fuzz::Double, {3, 3}, {2, 1, 0, 1, 2, 1, 0, 1, 2}).scalar(3));
    // 13 = 4 + 0 + 9: the block of order 0 takes no values but still stands between its
    // neighbours.
    blk("zero_size", call(2, 2).pattern(fuzz::Double, {13, 1}, fuzz::Ramp).full(fuzz::Double, {1, 3}, {2, 0, 3}));
    blk("truncated_size", call(2, 2).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).scalar(2.9));
    blk("all_empty", call(2, 2).empty(0, 3).full(fuzz::Double, {1, 2}, {0, 0}));
    blk("sizes_empty", call(2, 2).empty().empty());
    blk("mismatch", call(2, 2).pattern(fuzz::Double, {9, 1}, fuzz::Ramp).full(fuzz::Double, {1, 2}, {2, 2}));
    blk("flag_row", call(2, 3).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).scalar(2).full(fuzz::Double, {1, 2}, {1, 0}));
    for (double f : {2.0, 0.0, 1.0, 1.5, NaN, p63})
        blk("flag_" + std::to_string(static_cast<int>(c.size())),
            call(2, 3).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).scalar(2).scalar(f));
    // Both the flag's shape and the value count (9 given, 4 needed) are wrong, so the outcome
    // depends on which is checked first.
    blk("flag_row_and_mismatch", call(2, 3).pattern(fuzz::Double, {9, 1}, fuzz::Ramp).scalar(2).full(fuzz::Double, {1, 2}, {1, 0}));
    // The square of -2 is 4, exactly the number of values, so the sum alone does not reveal the
    // sign.
    blk("negative_size", call(2, 2).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).scalar(-2));
    blk("negative_and_positive", call(2, 2).pattern(fuzz::Double, {8, 1}, fuzz::Ramp).full(fuzz::Double, {1, 2}, {-2, 2}));
    // The square of 2^32 is 2^64, which wraps to 0 in 64 bits and then agrees with the empty block
    // array. The square of 2^63 in the next case wraps to 0 as well.
    blk("size_wraps", call(2, 2).empty().scalar(p32));
    blk("size_2_63", call(2, 2).empty().scalar(p63));
    // The square of 3037000500 is just above 2^63 - 1, so it overflows int64 but still fits
    // uint64.
    blk("size_square_overflows", call(2, 2).empty().scalar(3037000500.0));
    blk("size_nan", call(2, 2).empty().scalar(NaN));
    blk("size_inf", call(2, 2).scalar(1).full(fuzz::Double, {1, 2}, {Inf, 1}));
    blk("sizes_nd", call(2, 2).pattern(fuzz::Double, {4, 1}, fuzz::Ramp).full(fuzz::Double, {1, 2, 2}, {1, 1, 1, 1}));
    blk("sparse_blocks", call(2, 2).sparse(2, 2, {{0, 0, 1}}).scalar(2));
    blk("sparse_sizes", call(2, 2).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).sparse(1, 1, {{0, 0, 2}}));
    blk("four_inputs", call(2, 4).scalar(1).scalar(1).scalar(1).scalar(1));
    blk("three_outputs", call(3, 2).scalar(1).scalar(1));
    blk("one_output", call(1, 2).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).scalar(2));
    blk("no_output", call(0, 2).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).scalar(2));
    blk("one_input", call(2, 1).scalar(1));
    blk("no_input", call(2, 0));
    blk("sizes_int32", call(2, 2).full(fuzz::Double, {2, 2}, {1, 2, 2, 1}).full(fuzz::Int32, {1, 1}, {2}));
    blk("blocks_single", call(2, 2).full(fuzz::Single, {2, 2}, {1, 2, 2, 1}).scalar(2));
    blk("big_block", call(2, 2).pattern(fuzz::Double, {24, 24}, fuzz::Identity).scalar(24));
    return c;
}

// Cases of a single array argument: different shapes, classes and storage, then extreme values and
// dimensions.
Cases matrixMagnitude() {
    Cases c;
    auto one = [&](const std::string& name, Writer w) { c.emplace_back(name, std::move(w)); };
    one("row", call(1, 1).full(fuzz::Double, {1, 2}, {3, 4}));
    one("column", call(1, 1).full(fuzz::Double, {2, 1}, {-3, 4}));
    one("square", call(1, 1).full(fuzz::Double, {2, 2}, {1, 3, 2, 4}));
    one("empty", call(1, 1).empty());
    one("empty_0_5", call(1, 1).empty(0, 5));
    one("empty_5_0", call(1, 1).empty(5, 0));
    one("sparse_empty", call(1, 1).sparse(0, 5, {}));
    one("sparse_nothing_stored", call(1, 1).sparse(4, 4, {}));
    // The entry in row 1 of column 2 is a stored zero, so the number of stored entries exceeds the
    // number of nonzeros.
    one("sparse", call(1, 1).sparse(3, 3, {{0, 0, 1}, {2, 0, 2}, {1, 2, 0}, {2, 2, -3}}));
    one("sparse_slack", call(1, 1).sparse(3, 2, {{1, 1, 2}}, fuzz::Double, 5));
    one("nan", call(1, 1).full(fuzz::Double, {1, 3}, {1, NaN, Inf}));
    one("inf", call(1, 1).full(fuzz::Double, {1, 2}, {-Inf, 1}));
    // 1e155 squared is 1e310, beyond the largest double, although the value itself is ordinary. In
    // the next case 1e-170 squared falls below the smallest subnormal and becomes 0.
    one("overflow", call(1, 1).full(fuzz::Double, {1, 1}, {1e155}));
    one("underflow", call(1, 1).full(fuzz::Double, {1, 1}, {1e-170}));
    one("two_inputs", call(1, 2).scalar(1).scalar(1));
    one("two_outputs", call(2, 1).scalar(1));
    one("no_output", call(0, 1).scalar(2));
    one("no_input", call(1, 0));
    one("single", call(1, 1).full(fuzz::Single, {1, 2}, {3, 4}));
    one("int16", call(1, 1).full(fuzz::Int16, {1, 2}, {3, 4}));
    one("logical", call(1, 1).full(fuzz::Logical, {1, 2}, {1, 1}));
    one("char", call(1, 1).full(fuzz::Char, {1, 2}, {65, 66}));
    one("sparse_logical", call(1, 1).sparse(2, 2, {{0, 0, 1}}, fuzz::Logical));
    one("complex", call(1, 1).full(fuzz::Double, {1, 2}, {3, 4}, {1, 1}));
    one("record", call(1, 1).record({1, 1}, {3}, {Writer().scalar(1)}));
    one("nd", call(1, 1).full(fuzz::Double, {2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1}));
    one("zero_by_huge", call(1, 1).empty(0, 1ull << 63));
    one("huge_by_zero", call(1, 1).empty(~0ull, 0));
    // The array is empty, but multiplying the trailing dimensions gives 2^124, which wraps in 64
    // bits.
    one("nd_zero_huge", call(1, 1).full(fuzz::Double, {0, 1ull << 62, 1ull << 62}, {}));
    // Two entries in 2^40 rows: work proportional to the entries is trivial, while one double per
    // row would need 8 TiB.
    one("sparse_tall", call(1, 1).sparse(1ull << 40, 2, {{0, 0, 3}, {(1ull << 40) - 1, 1, 4}}));
    return c;
}

// Cases of a sparse matrix whose columns are to be reduced to common divisors. The first has
// gcd(12, 18) = 6, a column with nothing stored, and a lone 7.
Cases commonFactors() {
    Cases c;
    auto one = [&](const std::string& name, Writer w) { c.emplace_back(name, std::move(w)); };
    one("three_columns", call(1, 1).sparse(3, 3, {{0, 0, 12}, {1, 0, 18}, {2, 2, 7}}));
    // A zero leaves a greatest common divisor unchanged, so 9, 0 and 6 give 3.
    one("stored_zero", call(1, 1).sparse(3, 1, {{0, 0, 9}, {1, 0, 0}, {2, 0, 6}}));
    one("fractions", call(1, 1).sparse(2, 1, {{0, 0, 0.5}, {1, 0, -0.7}}));
    // Truncated, the columns are 2, 4 and 7, 10 with divisors 2 and 1; rounding the first to 3, 4
    // would give 1.
    one("truncation", call(1, 1).sparse(2, 2, {{0, 0, 2.9}, {1, 0, 4.2}, {0, 1, 7.5}, {1, 1, 10.9}}));
    one("signs", call(1, 1).sparse(2, 4, {{0, 0, -6}, {0, 1, 4}, {1, 1, -6}, {0, 2, -4}, {1, 2, -6}, {0, 3, 6}, {1, 3, -4}}));
    one("no_columns", call(1, 1).sparse(0, 0, {}));
    one("rows_no_columns", call(1, 1).sparse(5, 0, {}));
    // In int32, -2^31 divided or reduced modulo -1 is undefined, since the quotient 2^31 does not
    // fit. The columns hold the pair in both orders, so one of them meets it whichever value
    // divides first.
    one("min_int_by_minus_one", call(1, 1).sparse(2, 2, {{0, 0, -1}, {1, 0, -p31}, {0, 1, -p31}, {1, 1, -1}}));
    one("out_of_range", call(1, 1).sparse(5, 2, {{0, 0, NaN}, {1, 0, Inf}, {2, 0, p31}, {3, 0, -p31 - 1}, {4, 0, 1e300}, {0, 1, -Inf}, {1, 1, p63}}));
    one("slack", call(1, 1).sparse(3, 2, {{0, 0, 4}, {1, 1, 6}}, fuzz::Double, 4));
    // The second entry sits in the last of 2^63 rows, an index that still fits int64 although the
    // row count does not.
    one("tall", call(1, 1).sparse(1ull << 63, 2, {{0, 0, 8}, {(1ull << 63) - 1, 0, 12}}));
    one("full", call(1, 1).full(fuzz::Double, {2, 2}, {1, 2, 3, 4}));
    one("sparse_logical", call(1, 1).sparse(2, 2, {{0, 0, 1}}, fuzz::Logical));
    one("complex", call(1, 1).sparse(2, 2, {{0, 0, 1}}, fuzz::Double, 0, {2}));
    one("two_inputs", call(1, 2).sparse(2, 2, {{0, 0, 1}}).scalar(1));
    one("three_outputs", call(3, 1).sparse(2, 2, {{0, 0, 1}}));
    one("two_outputs", call(2, 1).sparse(2, 2, {{0, 0, 4}}));
    one("no_output", call(0, 1).sparse(2, 2, {{0, 0, 4}}));
    one("no_input", call(1, 0));
    one("nd_full", call(1, 1).full(fuzz::Double, {2, 2, 2}, {}));
    one("int32", call(1, 1).full(fuzz::Int32, {1, 2}, {4, 6}));
    one("record", call(1, 1).record({1, 1}, {0}, {Writer().scalar(1)}));
    return c;
}

// Calls with a single action number, each made once with no output and once with three requested,
// giving sixteen seeds labelled action_<number>_<outputs>.
Cases probe() {
    Cases c;
    for (int action : {0, 1, 2, 3, 5, 6, 7, 9})
        for (int nlhs : {0, 3}) c.emplace_back("action_" + std::to_string(action) + "_" + std::to_string(nlhs), call(nlhs, 1).scalar(action));
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus dir>\n");
        return 2;
    }
    // The keys become directory names and must match the plug-in names. The cases are built in
    // memory before anything is written, and the map visits them in alphabetical order.
    const std::map<std::string, Cases> all = {
        {"probe", probe()},
        {"flowPartition", flowPartition()},
        {"listSubsets", enumerator(false)},
        {"listMultisets", enumerator(true)},
        {"groupIsoFit", groupIsoFit()},
        {"fullSpectrum", fullSpectrum()},
        {"selectSpectrum", selectSpectrum()},
        {"blockSpectrum", blockSpectrum()},
        {"matrixMagnitude", matrixMagnitude()},
        {"commonFactors", commonFactors()},
    };
    for (const auto& [name, cases] : all) {
        std::filesystem::path dir = std::filesystem::path(argv[1]) / name;
        // An existing directory is accepted and not emptied, so seeds of renamed or removed cases
        // stay until someone deletes them.
        std::filesystem::create_directories(dir);
        for (const auto& [label, w] : cases) {
            // The label is the file name, so it must be unique within a plug-in, or the later case
            // overwrites the earlier. Binary mode keeps the bytes unchanged where text mode would
            // translate line ends.
            std::ofstream out(dir / label, std::ios::binary);
            out.write(reinterpret_cast<const char*>(w.bytes().data()), static_cast<std::streamsize>(w.bytes().size()));
        }
        std::printf("%s: %zu seeds\n", name.c_str(), cases.size());
    }
    return 0;
}
