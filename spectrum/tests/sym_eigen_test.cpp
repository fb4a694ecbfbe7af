// Kernel tests: every decomposition is checked independently (residuals,
// orthonormality, order, known spectra); the strictly lower triangle of every
// input holds NaN, so a read of it would show.
#include "sym_eigen.h"

#include "eigen_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

using namespace spectrum;

using namespace eigen_checks;

namespace {

// Runs the eigenvalue kernels directly and judges their results against the matrix itself, known
// spectra or another run. The helpers runAll and runSelect size the workspaces with the library's
// length functions and give the solver a poisoned copy, so the caller's matrix stays intact for
// the residuals. The block tests pack several matrices into one array, which runBlocks decomposes
// in place after making a plan for the workers. Where two runs should take the same path they are
// compared exactly, elsewhere within a tolerance scaled to the matrix.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// v goes in as the poisoned copy and comes back overwritten; it holds eigenvectors only after a
// run with 'V'. An info of 0 means success.
struct AllResult {
    lapack_int info;
    Matrix v;
    std::vector<double> w;
};

// The workspace is that of the eigenvector job whatever jobz is, so a run with 'N' gets more than
// it needs. The last test of the file relies on this for its comparison.
AllResult runAll(const Matrix& a, std::size_t n, char jobz) {
    AllResult r{0, poisonLower(a, n), std::vector<double>(n)};
    std::vector<double> work(dsyevd_work_length(n));
    std::vector<lapack_int> iwork(dsyevd_iwork_length(n));
    r.info = sym_eigen_all(n, jobz, r.v.data(), r.w.data(), work.data(), work.size(), iwork.data(),
                           iwork.size());
    return r;
}

// When values is set, n must equal the length of the vector it returns, since the test takes the
// order from n and the matrix from the vector.
struct Spectrum {
    std::string name;
    std::function<std::vector<double>()> values;  // empty function: random matrix
    std::size_t n;
};

std::vector<double> scaled(std::size_t n, double scale) {
    std::vector<double> v(n);
    // Dividing by 3.0 keeps the shift fractional: for n = 40 the values run from about -13.33 to
    // 25.67 times the scale, with both signs and no zero. Integer division would shift by 13 and
    // make one eigenvalue exactly zero.
    for (std::size_t i = 0; i < n; ++i) v[i] = scale * (static_cast<double>(i) - n / 3.0);
    return v;
}

}  // namespace

// Orders above 25 take dsyevd's divide-and-conquer path with its integer
// workspace; the small ones its direct path.
TEST(SpectrumKernelAll, DecomposesSpectraOfEveryShape) {
    // The scales of 1e-150 and 1e150 have squares around 1e-300 and 1e300, close to the ends of
    // the range of a double but still inside it. The clustered values differ by 1e-12, where
    // single eigenvectors are poorly determined, so only residuals and orthonormality are asked of
    // the vectors.
    const std::vector<Spectrum> cases = {
        {"order 1", [] { return std::vector<double>{-3.5}; }, 1},
        {"order 2 random", {}, 2},
        {"order 7 random", {}, 7},
        {"order 300 random", {}, 300},
        {"repeated", [] { std::vector<double> v(60, 1.0); std::fill(v.begin() + 20, v.end(), 2.0); return v; }, 60},
        {"clustered", [] { std::vector<double> v(50); for (int i = 0; i < 50; ++i) v[i] = 1 + i * 1e-12; return v; }, 50},
        {"tiny scale", [] { return scaled(40, 1e-150); }, 40},
        {"huge scale", [] { return scaled(40, 1e150); }, 40},
        {"zero eigenvalue", [] { return std::vector<double>{0.0, -2.0, 5.0, 0.0, 1.0}; }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.n;
        // An empty function tests false; known then stays empty, and the comparison with known
        // eigenvalues is skipped for random matrices.
        std::vector<double> known = c.values ? c.values() : std::vector<double>{};
        Matrix a = c.values ? withSpectrum(known, 7) : randomSymmetric(n, 11);

        AllResult r = runAll(a, n, 'V');
        ASSERT_EQ(r.info, 0);
        EXPECT_LT(residualRatio(a, n, r.v.data(), r.w.data(), n), kRatioBound);
        EXPECT_LT(orthonormalityRatio(r.v.data(), n, n), kRatioBound);
        EXPECT_TRUE(ascending(r.w.data(), n));
        // Relative to the norm of the matrix, so the check is as strict for entries near 1e-150 as
        // for those near 1e150. A fixed tolerance would accept anything for the first and nothing
        // for the second.
        const double tol = kRatioBound * n * eps() * frobenius(a.data(), n * n);
        if (!known.empty()) {
            // The solver returns ascending values, while the given ones may be in another order:
            // 0, -2, 5, 0, 1 has to become -2, 0, 0, 1, 5 first.
            std::sort(known.begin(), known.end());
            for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(r.w[i], known[i], tol) << i;
        }

        // Without vectors the solver uses another algorithm, so its values need to agree only
        // within the tolerance and not bit for bit.
        AllResult values = runAll(a, n, 'N');
        ASSERT_EQ(values.info, 0);
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(values.w[i], r.w[i], tol) << i;
    }
}

TEST(SpectrumKernelSelectionRules, CodeIsTruncatedAndUnknownCodesSelectAll) {
    // The fraction is dropped towards zero, so 1.99 is code 1 and 2.7 is code 2. NaN, infinity and
    // 1e300 have no integer value, and converting them is undefined in C++; they must come out as
    // 'A' like other unknown codes. The negative codes show that the sign is not lost on the way.
    const struct { double code; char range; } cases[] = {
        {1, 'A'}, {0, 'A'}, {4, 'A'}, {-1, 'A'}, {kNaN, 'A'}, {1.99, 'A'},
        {2, 'V'}, {2.7, 'V'}, {3, 'I'}, {3.99, 'I'},
        {1e300, 'A'}, {-1e300, 'A'}, {INFINITY, 'A'}, {-2.5, 'A'}, {-3.5, 'A'},
    };
    for (const auto& c : cases) EXPECT_EQ(selection_range(c.code), c.range) << c.code;
}

TEST(SpectrumKernelSelectionRules, IndexBoundsAreTruncatedIntoRange) {
    // The permitted range is 1 to 5. Truncation comes before the upper limit, so 5.99 is accepted
    // as 5 while 6 is refused; 0.99 would become 0 and is refused as well.
    const struct { double x; bool ok; lapack_int value; } cases[] = {
        {2.9, true, 2}, {4.2, true, 4}, {1, true, 1}, {5.99, true, 5},
        {0.99, false, 0}, {0, false, 0}, {-1, false, 0}, {6, false, 0},
        {kNaN, false, 0}, {HUGE_VAL, false, 0}, {-HUGE_VAL, false, 0}, {1e300, false, 0},
    };
    for (const auto& c : cases) {
        // -7 lies outside the range, so an accepted index that was never stored would show. After
        // a refusal the value of out is left unchecked.
        lapack_int out = -7;
        EXPECT_EQ(truncated_index(c.x, 1, 5, out), c.ok) << c.x;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.x;
        }
    }
}

namespace {

struct SelectResult {
    lapack_int info, m;
    Matrix z;
    std::vector<double> w;
};

SelectResult runSelect(const Matrix& a, std::size_t n, char range, double vl, double vu,
                       lapack_int il, lapack_int iu) {
    // m starts at -1 and the outputs at NaN, so that results the solver did not write are not
    // mistaken for valid ones.
    SelectResult r{0, -1, Matrix(n * n, kNaN), std::vector<double>(n, kNaN)};
    // dsyevx destroys the matrix it is given, so it works on a copy while the residuals use the
    // original.
    Matrix copy = poisonLower(a, n);
    std::vector<double> work(dsyevx_work_length(n));
    std::vector<lapack_int> iwork(dsyevx_iwork_length(n)), ifail(dsyevx_ifail_length(n));
    // The 0.0 is the tolerance and asks for the solver's default. Range 'V' uses only vl and vu,
    // 'I' only il and iu, so callers pass 0 for the pair that does not apply.
    r.info = sym_eigen_select(n, range, vl, vu, il, iu, 0.0, copy.data(), r.w.data(), r.z.data(),
                              work.data(), work.size(), iwork.data(), ifail.data(), &r.m);
    return r;
}

void expectValidPairs(const Matrix& a, std::size_t n, const SelectResult& r) {
    // A failure here leaves only this helper and the calling test goes on. Callers therefore
    // assert the expected m themselves before they call it and before they read values.
    ASSERT_EQ(r.info, 0);
    EXPECT_LT(residualRatio(a, n, r.z.data(), r.w.data(), r.m), kRatioBound);
    EXPECT_LT(orthonormalityRatio(r.z.data(), n, r.m), kRatioBound);
    EXPECT_TRUE(ascending(r.w.data(), r.m));
}

}  // namespace

TEST(SpectrumKernelSelect, ValueIntervalIsHalfOpen) {
    // The eigenvalues of a diagonal matrix are its entries, here exact small integers, so a bound
    // can fall precisely on one.
    const Matrix diag = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    const struct { double vl, vu; std::vector<double> selected; } cases[] = {
        {1, 2, {2}}, {0, 1, {1}}, {0.5, 3, {1, 2, 3}}, {3, 4, {}}, {1.5, 1.75, {}},
        {-1e300, 1e300, {1, 2, 3}},
    };
    // The lower bound is excluded and the upper included: (1, 2] selects only 2, and (3, 4]
    // selects nothing although 3 is an eigenvalue.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.vl << ", " << c.vu << "]");
        SelectResult r = runSelect(diag, 3, 'V', c.vl, c.vu, 0, 0);
        ASSERT_EQ(r.m, static_cast<lapack_int>(c.selected.size()));
        expectValidPairs(diag, 3, r);
        for (std::size_t j = 0; j < c.selected.size(); ++j) EXPECT_DOUBLE_EQ(r.w[j], c.selected[j]);
    }
}

TEST(SpectrumKernelSelect, AllAndIndexAndValueAgreeWithTheFullSpectrum) {
    const std::size_t n = 200;
    const Matrix a = randomSymmetric(n, 5);
    // The reference comes from the other solver, so the three kinds of selection are checked
    // against a result they did not produce themselves.
    const std::vector<double> full = runAll(a, n, 'N').w;
    const double tol = kRatioBound * n * eps() * frobenius(a.data(), n * n);

    SelectResult all = runSelect(a, n, 'A', 0, 0, 0, 0);
    ASSERT_EQ(all.m, static_cast<lapack_int>(n));
    expectValidPairs(a, n, all);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(all.w[i], full[i], tol);

    // Indices count from 1 and include both ends: 2 to 4 gives three values, which are full[1] to
    // full[3].
    SelectResult byIndex = runSelect(a, n, 'I', 0, 0, 2, 4);
    ASSERT_EQ(byIndex.m, 3);
    expectValidPairs(a, n, byIndex);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(byIndex.w[j], full[1 + j], tol);
    // The same index for both bounds selects a single value, here the largest, at the very end of
    // the permitted range.
    SelectResult top = runSelect(a, n, 'I', 0, 0, n, n);
    ASSERT_EQ(top.m, 1);
    EXPECT_NEAR(top.w[0], full[n - 1], tol);

    // Bounds midway between neighbouring eigenvalues, so rounding cannot move one across.
    const double vl = (full[49] + full[50]) / 2, vu = (full[119] + full[120]) / 2;
    SelectResult byValue = runSelect(a, n, 'V', vl, vu, 0, 0);
    // The bounds lie between full[49] and full[50] and between full[119] and full[120], so
    // positions 50 to 119 are selected, 70 in all.
    ASSERT_EQ(byValue.m, 70);
    expectValidPairs(a, n, byValue);
    for (int j = 0; j < 70; ++j) EXPECT_NEAR(byValue.w[j], full[50 + j], tol);
}

namespace {

// Packs the given blocks one after another, each with a NaN lower triangle.
Matrix pack(const std::vector<Matrix>& blocks, const std::vector<std::size_t>& orders) {
    // There is no padding or header between blocks: block k begins at the sum of the squares of
    // the orders before it. Blocks of order 0 add nothing.
    Matrix packed;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        Matrix p = poisonLower(blocks[k], orders[k]);
        packed.insert(packed.end(), p.begin(), p.end());
    }
    return packed;
}

// Sizes are doubles, as the kernel takes them. The same plan has to size the workspaces and drive
// the run, because it fixes how many workers there are and how large a part each needs. a and w
// are overwritten in place.
void runBlocks(const std::vector<double>& sizes, char jobz, Matrix& a, std::vector<double>& w,
               int workers = 1) {
    const BlockPlan plan = sym_eigen_blocks_plan(sizes.data(), sizes.size(), jobz, workers);
    std::vector<double> work(sym_eigen_blocks_work_length(plan));
    std::vector<lapack_int> iwork(sym_eigen_blocks_iwork_length(plan));
    sym_eigen_blocks(sizes.data(), sizes.size(), jobz, a.data(), w.data(), plan, work.data(), iwork.data());
}

}  // namespace

TEST(SpectrumKernelBlocks, EachBlockIsDecomposedInItsOwnRegion) {
    // Empty blocks at both ends and between, orders on both solver paths,
    // fractional sizes truncated.
    const std::vector<double> sizes = {0, 2.9, 0, 3, 1, 0, 30, 0.5};
    // The sizes after truncation: 2.9 becomes 2 and 0.5 becomes 0. The random blocks and the
    // expected positions are built from these.
    const std::vector<std::size_t> orders = {0, 2, 0, 3, 1, 0, 30, 0};
    std::vector<Matrix> blocks;
    for (std::size_t k = 0; k < orders.size(); ++k) blocks.push_back(randomSymmetric(orders[k], 20 + k));
    const std::size_t total = std::accumulate(orders.begin(), orders.end(), std::size_t{0});

    for (char jobz : {'V', 'N'}) {
        SCOPED_TRACE(jobz);
        Matrix a = pack(blocks, orders);
        std::vector<double> w(total, kNaN);
        runBlocks(sizes, jobz, a, w);
        // s counts matrix elements and t eigenvalues, so they advance by b * b and by b. Past the
        // blocks of order 2 and 3, s is 13 and t is 5. A kernel that miscounted an empty or
        // fractional size would put later results at other places.
        std::size_t s = 0, t = 0;
        for (std::size_t k = 0; k < orders.size(); ++k) {
            const std::size_t b = orders[k];
            SCOPED_TRACE(k);
            if (jobz == 'V') {
                EXPECT_LT(residualRatio(blocks[k], b, &a[s], &w[t], b), kRatioBound);
                EXPECT_LT(orthonormalityRatio(&a[s], b, b), kRatioBound);
            }
            EXPECT_TRUE(ascending(&w[t], b));
            if (b == 0) continue;
            // Each block's values are checked against a run on that block by itself, so a result
            // taken from a neighbour would show for 'N' too, where there are no vectors to
            // measure.
            const std::vector<double> alone = runAll(blocks[k], b, 'N').w;
            const double tol = kRatioBound * std::max<std::size_t>(b, 1) * eps() *
                               frobenius(blocks[k].data(), b * b);
            for (std::size_t i = 0; i < b; ++i) EXPECT_NEAR(w[t + i], alone[i], tol);
            s += b * b;
            t += b;
        }
    }
}

TEST(SpectrumKernelBlocks, AFailingBlockDoesNotStopTheLoop) {
    const Matrix bad(9, kNaN);
    const Matrix good = randomSymmetric(4, 3);
    Matrix a = pack({bad, good}, {3, 4});
    std::vector<double> w(7);
    runBlocks({3, 4}, 'V', a, w);
    // The block of order 3 takes the first 9 elements and 3 values, so the good one begins at 9
    // and 3. Nothing is required of the failed block's own results.
    EXPECT_LT(residualRatio(good, 4, &a[9], &w[3], 4), kRatioBound);
    EXPECT_LT(orthonormalityRatio(&a[9], 4, 4), kRatioBound);
}

// Each block's vectors and values are, bit for bit, those of the block
// decomposed alone with the workspaces of its own order (fullSpectrum's),
// whatever the other blocks and however many workers share them: orders
// below and above the solver's block sizes, where a larger workspace would
// change the reduction's or the back-transformation's path, one large block
// that the first worker keeps and runs of small ones.
TEST(SpectrumKernelBlocks, EachBlockGetsTheBitsOfItsOwnDecomposition) {
    std::vector<double> sizes;
    sizes.reserve(303);
    // 7 and 41 have no common factor, so every order from 0 to 40 occurs among the 300 blocks, in
    // mixed order and with empty ones in between.
    for (int k = 0; k < 300; ++k) sizes.push_back((k * 7) % 41);
    // Placed among the small blocks and not at an end, so the results before and after it also
    // have to land at the right offsets.
    sizes.insert(sizes.begin() + 50, 150);
    sizes.push_back(60);
    sizes.push_back(90);
    std::vector<std::size_t> orders(sizes.begin(), sizes.end());
    std::vector<Matrix> blocks;
    for (std::size_t k = 0; k < orders.size(); ++k) blocks.push_back(randomSymmetric(orders[k], 40 + k));
    const std::size_t total = std::accumulate(orders.begin(), orders.end(), std::size_t{0});
    for (char jobz : {'V', 'N'}) {
        Matrix alone_v;
        std::vector<double> alone_w;
        for (std::size_t k = 0; k < orders.size(); ++k) {
            const std::size_t b = orders[k];
            Matrix v = poisonLower(blocks[k], b);
            std::vector<double> w(b);
            // An empty block is not passed to the solver; it contributes no elements and no values
            // to the reference either.
            if (b > 0) {
                // Sized for this block and job alone. The solver picks its block size from the
                // length it is told, so a longer workspace could change the rounding and with it
                // the last bits.
                std::vector<double> work(block_work_length(b, jobz));
                std::vector<lapack_int> iwork(block_iwork_length(b, jobz));
                sym_eigen_all(b, jobz, v.data(), w.data(), work.data(), work.size(), iwork.data(), iwork.size());
            }
            alone_v.insert(alone_v.end(), v.begin(), v.end());
            alone_w.insert(alone_w.end(), w.begin(), w.end());
        }
        // One worker gives the sequential result; 3 and 8 divide the blocks differently, and
        // neither division may show in the output.
        for (int workers : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << jobz << ", " << workers << " workers");
            Matrix a = pack(blocks, orders);
            std::vector<double> w(total, kNaN);
            runBlocks(sizes, jobz, a, w, workers);
            EXPECT_EQ(std::memcmp(w.data(), alone_w.data(), total * sizeof(double)), 0);
            // For 'N' the array holds no eigenvectors but whatever the reduction left, which must
            // match too. Comparing bytes also works where NaN remains in the poisoned triangle, as
            // a comparison of doubles would fail there.
            EXPECT_EQ(std::memcmp(a.data(), alone_v.data(), a.size() * sizeof(double)), 0);
        }
    }
}

// The plan: never more workers than blocks; a large block among small ones
// is the first worker's, whose workspaces alone are sized for it; blocks of
// one order, or two large ones, are everybody's.
TEST(SpectrumKernelBlocks, PlanSizesEachWorkerForTheBlocksItCanGet) {
    // largest sizes the first worker's workspace and shared_largest that of each other worker. The
    // two differ only when a single large block can be kept from the others.
    struct Case {
        const char* what;
        std::vector<double> sizes;
        int asked;
        int workers;
        lapack_int largest, shared_largest;
    };
    std::vector<double> small(10000, 3), tens(64, 10), with_large = small, two_large = small;
    // The large blocks sit inside the list in one case and at both ends in the other, so the plan
    // has to find them wherever they are.
    with_large.insert(with_large.begin() + 500, 200);
    two_large.insert(two_large.begin(), 200);
    two_large.push_back(200);
    const std::vector<Case> cases = {
        {"one large block",          {300},      8, 1, 300, 300},
        {"two blocks",               {60, 0, 60}, 8, 2, 60, 60},
        {"no block",                 {0, 0},     8, 1, 0,   0},
        {"blocks of one order",      tens,       4, 4, 10,  10},
        {"one large among small",    with_large, 4, 4, 200, 3},
        {"two large among small",    two_large,  4, 4, 200, 200},
        {"one worker asked",         with_large, 1, 1, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (char jobz : {'V', 'N'}) {
            const BlockPlan p = sym_eigen_blocks_plan(c.sizes.data(), c.sizes.size(), jobz, c.asked);
            EXPECT_EQ(p.workers, c.workers);
            EXPECT_EQ(p.largest, c.largest);
            EXPECT_EQ(p.shared_largest, c.shared_largest);
            const std::size_t first = block_work_length(c.largest, jobz);
            const std::size_t other = block_work_length(c.shared_largest, jobz);
            // With one block of order 200 among blocks of order 3 and four workers, this is one
            // workspace for 200 and three for 3, instead of four for 200. With one worker the
            // second term vanishes.
            EXPECT_EQ(sym_eigen_blocks_work_length(p), first + (c.workers - 1) * other);
            const std::size_t ifirst = block_iwork_length(c.largest, jobz);
            const std::size_t iother = block_iwork_length(c.shared_largest, jobz);
            EXPECT_EQ(sym_eigen_blocks_iwork_length(p), ifirst + (c.workers - 1) * iother);
        }
    }
}

// Eigenvalues alone with the job's workspace (at least dsyevd's minimum
// 2n + 1, far below the eigenvectors' 2n^2 + 6n + 1) give exactly what the
// eigenvectors' workspace gives.
TEST(SpectrumKernelAll, EigenvaluesOnlyWorkspaceGivesIdenticalResults) {
    // 25 and 26 lie on either side of the change from the direct to the divide-and-conquer path; 1
    // is the order with a minimum of its own.
    for (std::size_t n : {1u, 2u, 25u, 26u, 60u, 200u}) {
        SCOPED_TRACE(n);
        const Matrix a = randomSymmetric(n, 11);
        const AllResult wide = runAll(a, n, 'N');
        AllResult tight{0, poisonLower(a, n), std::vector<double>(n)};
        std::vector<double> work(sym_eigen_all_work_length(n, 'N'));
        std::vector<lapack_int> iwork(sym_eigen_all_iwork_length(n, 'N'));
        EXPECT_GE(work.size(), n <= 1 ? 1 : 2 * n + 1);
        // Keeps the length linear in n: at order 200 it may be at most 13201, where the
        // eigenvectors' minimum is already 81201.
        EXPECT_LE(work.size(), 2 * n + 64 * n + 1);
        EXPECT_EQ(iwork.size(), 1u);
        tight.info = sym_eigen_all(n, 'N', tight.v.data(), tight.w.data(), work.data(), work.size(),
                                   iwork.data(), iwork.size());
        EXPECT_EQ(tight.info, 0);
        // Exact equality, not a tolerance: the smaller workspace may save memory but must not
        // change a single value.
        EXPECT_EQ(tight.w, wide.w);
    }
}
