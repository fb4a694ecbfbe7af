// blockSpectrum through the stand-in host: the order of the checks, the
// refused sizes, block offsets with empty blocks, shapes, the flag, the
// upper triangle only, released workspaces and the output slots.
#include "eigen_checks.h"
#include "gateway_support.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace testing_arrays;
using namespace gateway_support;
using namespace eigen_checks;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

CallResult block_spectrum(int nlhs, const std::vector<const Array*>& in) {
    return call("blockSpectrum", nlhs, in);
}

// Random symmetric blocks of the given orders, packed with NaN lower triangles.
struct Packed {
    std::vector<std::size_t> orders;
    std::vector<Matrix> blocks;
    std::vector<double> data;
};

Packed packBlocks(const std::vector<std::size_t>& orders, unsigned seed) {
    Packed p{orders, {}, {}};
    for (std::size_t b : orders) {
        p.blocks.push_back(randomSymmetric(b, seed++));
        Matrix poisoned = poisonLower(p.blocks.back(), b);
        p.data.insert(p.data.end(), poisoned.begin(), poisoned.end());
    }
    return p;
}

// Every block's region of vectors and stretch of values are its own eigenpairs.
void expectBlockPairs(const Packed& p, const double* v, const double* w, bool vectors) {
    std::size_t s = 0, t = 0;
    for (std::size_t k = 0; k < p.orders.size(); ++k) {
        const std::size_t b = p.orders[k];
        SCOPED_TRACE(testing::Message() << "block " << k);
        EXPECT_TRUE(ascending(w + t, b));
        if (vectors) {
            EXPECT_LT(residualRatio(p.blocks[k], b, v + s, w + t, b), kRatioBound);
            EXPECT_LT(orthonormalityRatio(v + s, b, b), kRatioBound);
        } else {  // the traces must still agree
            double trace = 0, sum = 0;
            for (std::size_t i = 0; i < b; ++i) trace += p.blocks[k][i + i * b], sum += w[t + i];
            EXPECT_NEAR(sum, trace, 1e-12 * (b + 1));
        }
        s += b * b;
        t += b;
    }
}

}  // namespace

TEST(SpectrumBlockGateway, RefusesInTheOrderOfItsChecks) {
    Array a9 = full(9, 1), a5 = full(5, 1), sizes22 = row({2, 2}), sizes3 = scalar(3);
    Array sp = sparse(2, 2, {{0, 0, 1}}), pair = row({1, 0}), lgc = logical(1, 1, {true});
    Array chr = str("a"), one = scalar(1), sparseOne = sparse(1, 1, {{0, 0, 1}});
    Array cplx = complexFull(1, 1, {1}, {1}), i32 = int32(1, 1, {3});
    Array negative = row({2, -1}), nan = row({2, kNaN}), inf = row({kInf}), big = row({3037000500.0});
    Array overflow = row({3037000000.0, 3037000000.0}), many = full(9, 1, {3});
    const struct {
        std::string name;
        int nlhs;
        std::vector<const Array*> in;
        std::string message;
    } cases[] = {
        {"four inputs, three outputs", 3, {&a9, &a9, &a9, &a9}, "spectrumOf: requires at most 3 input arguments."},
        {"three outputs", 3, {&a9, &sizes3}, "spectrumOf: requires at most 2 output argument."},
        {"one input", 1, {&a9}, "spectrumOf: requires at least 2 input arguments."},
        {"sparse blocks", 1, {&sp, &pair, &pair}, "spectrumOf: sparse matrix not allowed."},
        {"sparse sizes", 1, {&a9, &sp}, "spectrumOf: sparse matrix not allowed."},
        {"flag not scalar, sizes mismatch", 1, {&a9, &sizes22, &pair}, "spectrumOf: options must be 0 or 1"},
        {"logical flag", 1, {&a9, &sizes3, &lgc}, "spectrumOf: options must be 0 or 1"},
        {"char flag", 1, {&a9, &sizes3, &chr}, "spectrumOf: options must be 0 or 1"},
        {"sparse flag", 1, {&a9, &sizes3, &sparseOne}, "spectrumOf: options must be 0 or 1"},
        {"complex blocks", 1, {&cplx, &one}, "spectrumOf: blocks must be real double."},
        {"int32 sizes", 1, {&a9, &i32}, "spectrumOf: block sizes must be real double."},
        {"negative size", 1, {&a5, &negative}, "spectrumOf: block sizes must be nonnegative."},
        {"NaN size", 1, {&a5, &nan}, "spectrumOf: block sizes must be nonnegative."},
        {"infinite size", 1, {&a5, &inf}, "spectrumOf: block sizes are too large."},
        {"square overflows", 1, {&a5, &big}, "spectrumOf: block sizes are too large."},
        {"sum overflows", 1, {&a5, &overflow}, "spectrumOf: block sizes are too large."},
        {"mismatch", 1, {&a9, &sizes22}, "spectrumOf: dimensions do not match"},
        {"mismatch, shape ignored", 1, {&many, &sizes22, &one}, "spectrumOf: dimensions do not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(block_spectrum(c.nlhs, c.in), c.message);
    }
}

TEST(SpectrumBlockGateway, DecomposesEveryBlockInPlaceOfItsRegion) {
    const struct {
        std::string name;
        std::vector<double> sizes;
        std::vector<std::size_t> orders;
        mwSize m, n;  // shape of the packed input
    } cases[] = {
        {"three 2-by-2 side by side", {2, 2, 2}, {2, 2, 2}, 2, 6},
        {"orders 1 and 3 in a column", {1, 3}, {1, 3}, 10, 1},
        {"empty blocks skipped", {0, 2, 0, 3, 0}, {0, 2, 0, 3, 0}, 13, 1},
        {"truncated sizes", {2.9, -0.5, 1.2}, {2, 0, 1}, 1, 5},
        {"one large block", {40}, {40}, 40, 40},
        {"sizes as a matrix", {3, 1, 2, 4}, {3, 1, 2, 4}, 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Packed p = packBlocks(c.orders, 30);
        ASSERT_EQ(p.data.size(), c.m * c.n);
        Array in = full(c.m, c.n, p.data);
        Array sizes = c.sizes.size() == 4 ? full(2, 2, c.sizes) : row(c.sizes);
        const auto before = bytes(in.get());
        CallResult r = block_spectrum(2, {&in, &sizes});
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.strayArrays, 0u);
        EXPECT_EQ(r.strayBlocks, 0u);  // both workspaces released
        EXPECT_EQ(bytes(in.get()), before);
        expectFullDouble(r.out(0), c.m, c.n);
        const std::size_t total = std::accumulate(c.orders.begin(), c.orders.end(), std::size_t{0});
        expectFullDouble(r.out(1), total, 1);
        expectBlockPairs(p, mxGetPr(r.out(0)), mxGetPr(r.out(1)), true);
    }
    // The 1-by-1 block's eigenvector is exactly 1, its value the entry itself.
    Array column = full(10, 1, {-2.5, 1, kNaN, kNaN, 0, 1, kNaN, 0, 0, 1}), sizes = row({1, 3});
    CallResult r = block_spectrum(2, {&column, &sizes});
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(mxGetPr(r.out(0))[0], 1.0);
    EXPECT_EQ(mxGetPr(r.out(1))[0], -2.5);
}

TEST(SpectrumBlockGateway, FlagEmptyInputsAndOneSlot) {
    const Packed p = packBlocks({3, 3, 3}, 50);
    Array in = full(3, 9, p.data), sizes = row({3, 3, 3});
    CallResult ref = block_spectrum(2, {&in, &sizes});
    ASSERT_TRUE(ref.ok()) << ref.message;
    const struct { double flag; bool vectors; } flags[] = {
        {1, true}, {1.5, true}, {0, false}, {2, false}, {0.5, false}, {-1, false}, {kNaN, false},
    };
    for (const auto& c : flags) {
        SCOPED_TRACE(c.flag);
        Array flag = scalar(c.flag);
        CallResult r = block_spectrum(2, {&in, &sizes, &flag});
        ASSERT_TRUE(r.ok()) << r.message;
        expectFullDouble(r.out(1), 9, 1);
        expectBlockPairs(p, mxGetPr(r.out(0)), mxGetPr(r.out(1)), c.vectors);
        if (c.vectors) {
            EXPECT_EQ(bytes(r.out(0)), bytes(ref.out(0)));
        }
    }

    // Empty input with empty or all-zero sizes: shape kept, values 0-by-0.
    Array empty03 = empty(0, 3), noSizes = empty(), zeros = row({0, 0});
    for (const Array* s : {&noSizes, &zeros}) {
        CallResult r = block_spectrum(2, {&empty03, s});
        ASSERT_TRUE(r.ok()) << r.message;
        expectFullDouble(r.out(0), 0, 3);
        expectFullDouble(r.out(1), 0, 0);
        EXPECT_EQ(r.strayBlocks, 0u);
    }

    // One slot (nlhs 0 or 1): the same vectors, the values kept in scratch.
    for (int nlhs : {0, 1}) {
        CallResult r = block_spectrum(nlhs, {&in, &sizes});
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_EQ(r.outputs.size(), 1u);
        EXPECT_EQ(bytes(r.out(0)), bytes(ref.out(0)));
        EXPECT_EQ(r.strayBlocks, 0u);
    }
}

// NaN or Inf in any block's upper triangle or diagonal is refused before the
// solver runs; the lower triangles (NaN in every packed block here) are not read.
TEST(SpectrumBlockGateway, NonFiniteBlockEntriesAreRefused) {
    const Packed p = packBlocks({2, 0, 3}, 5);
    Array sizes = row({2, 0, 3});
    for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{4 + 3}, std::size_t{4 + 8}}) {
        for (double bad : {kNaN, kInf, -kInf}) {
            std::vector<double> data = p.data;
            data[at] = bad;
            Array packed = full(1, data.size(), data);
            expectRefused(block_spectrum(2, {&packed, &sizes}), "spectrumOf: matrix must not contain NaN or Inf.");
        }
    }
    Array packed = full(1, p.data.size(), p.data);
    EXPECT_TRUE(block_spectrum(2, {&packed, &sizes}).ok());
}

// The memory guard counts both outputs and the workspaces of the largest block.
TEST(SpectrumBlockGateway, MemoryGuardRefusesBeforeAnythingIsCreated) {
    const Packed p = packBlocks({2, 3}, 7);
    Array packed = full(1, p.data.size(), p.data), sizes = row({2, 3});
    const std::uint64_t need = 13 * 8 + 5 * 8 + 37 * 8 + 18 * 8;  // 584
    ASSERT_TRUE(block_spectrum(2, {&packed, &sizes}).ok());  // the library's buffer is there
    standin::setAvailableMemory(need - 1);
    CallResult refused = block_spectrum(2, {&packed, &sizes});
    EXPECT_EQ(refused.identifier, "MATLAB:blockSpectrum:outOfMemory");
    EXPECT_EQ(refused.message, "spectrumOf: the call needs 584 bytes of memory but only 583 bytes is available.");
    EXPECT_TRUE(refused.outputs.empty());
    EXPECT_EQ(refused.strayArrays, 0u);
    EXPECT_EQ(refused.strayBlocks, 0u);
    standin::setAvailableMemory(need);
    EXPECT_TRUE(block_spectrum(2, {&packed, &sizes}).ok());
    standin::useMachineMemory();
}

// With eigenvalues only the workspace is dsyevd's optimum for that job, as
// the help gives it: 8 (34b + 1) bytes for one block of order b = 100 (2b
// plus the solver's block size, 32, times b, and one integer) on one worker,
// beside V and e.
TEST(SpectrumBlockGateway, MemoryGuardCountsTheEigenvalueWorkspace) {
    Env workers("MEXTOOLBOX_LAPACK_THREADS", "1");
    const Packed p = packBlocks({100}, 11);
    Array packed = full(100, 100, p.data), sizes = row({100}), values = scalar(0);
    const std::uint64_t need = 10000 * 8 + 100 * 8 + (34 * 100 + 1) * 8;
    ASSERT_TRUE(block_spectrum(2, {&packed, &sizes, &values}).ok());  // the library's buffer is there
    standin::setAvailableMemory(need - 1);
    CallResult refused = block_spectrum(2, {&packed, &sizes, &values});
    EXPECT_EQ(refused.identifier, "MATLAB:blockSpectrum:outOfMemory");
    EXPECT_EQ(refused.message, "spectrumOf: the call needs 108.0 kB of memory but only 108.0 kB is available.");
    standin::setAvailableMemory(need);
    EXPECT_TRUE(block_spectrum(2, {&packed, &sizes, &values}).ok());
    standin::useMachineMemory();
}

// With workers forced, the guard counts every worker's workspaces: here one
// pair for the block of 40 (the first worker's alone) and one for order 10
// per other worker, 4 workers; one large block alone is one worker's, with
// one pair, however many are forced.
TEST(SpectrumBlockGateway, MemoryGuardCountsTheWorkspacesOfEveryWorker) {
    struct Case {
        const char* what;
        std::vector<std::size_t> orders;
        std::uint64_t need;  // bytes: blocks, eigenvalues, workspaces, integer workspaces
    };
    std::vector<std::size_t> mixed(400, 10);
    mixed.insert(mixed.begin() + 200, 40);
    const std::vector<Case> cases = {
        {"one of 40 among 400 of 10", mixed, std::uint64_t{8} * (41600 + 4040 + (3441 + 3 * 261) + (203 + 3 * 53))},
        {"one block of 300",          {300}, std::uint64_t{8} * (90000 + 300 + 181801 + 1503)},
    };
    Env cap("OPENBLAS_NUM_THREADS", nullptr);
    Env omp("OMP_NUM_THREADS", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Packed p = packBlocks(c.orders, 3);
        Array packed = full(1, p.data.size(), p.data);
        Array sizes = row(std::vector<double>(c.orders.begin(), c.orders.end()));
        // The library's buffers (for up to 8 workers) are there, so that
        // the need is the call's alone.
        {
            Env most("MEXTOOLBOX_LAPACK_THREADS", "8");
            standin::useMachineMemory();
            ASSERT_TRUE(block_spectrum(2, {&packed, &sizes}).ok());
        }
        for (const char* forced : {"4", "8"}) {
            if (c.orders.size() > 1 && std::string(forced) == "8") continue;
            Env workers("MEXTOOLBOX_LAPACK_THREADS", forced);
            standin::setAvailableMemory(c.need - 1);
            CallResult refused = block_spectrum(2, {&packed, &sizes});
            EXPECT_EQ(refused.identifier, "MATLAB:blockSpectrum:outOfMemory");
            EXPECT_TRUE(refused.outputs.empty());
            EXPECT_EQ(refused.strayBlocks, 0u);
            standin::setAvailableMemory(c.need);
            CallResult r = block_spectrum(2, {&packed, &sizes});
            ASSERT_TRUE(r.ok()) << r.message;
            expectBlockPairs(p, mxGetPr(r.out(0)), mxGetPr(r.out(1)), true);
        }
    }
    standin::useMachineMemory();
}
