// The eigen plug-ins' threads, through the stand-in host:
//   - blockSpectrum's outputs are the same bit for bit whatever the number of
//     workers (blocks of mixed orders, empty ones and one large enough for
//     threads among them, both job letters);
//   - OPENBLAS_NUM_THREADS=1 keeps every call on the calling thread: a
//     sampler counts the process's threads (/proc/self/task) while each
//     plug-in runs, once with the count forced up (the sampler must then see
//     the extra threads, or it proves nothing) and once with the cap;
//   - no thread is left running after a call.
#include "eigen_checks.h"
#include "gateway_support.h"
#include "thread_count.h"


#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testing_arrays;
using namespace gateway_support;
using namespace eigen_checks;

using thread_count::threads_now;
using thread_count::threads_settled;

std::vector<double> packed(const std::vector<std::size_t>& orders, unsigned seed) {
    std::vector<double> data;
    for (std::size_t b : orders) {
        Matrix m = randomSymmetric(b, seed++);
        data.insert(data.end(), m.begin(), m.end());
    }
    return data;
}

struct Outputs {
    std::vector<unsigned char> vectors, values;
};

Outputs blocks_with(const char* forced, const Array& data, const Array& sizes, double flag) {
    Env env("MEXTOOLBOX_LAPACK_THREADS", forced);
    Array f = scalar(flag);
    CallResult r = call("blockSpectrum", 2, {&data, &sizes, &f});
    EXPECT_TRUE(r.ok()) << r.message;
    if (!r.ok()) return {};
    return {bytes(r.out(0)), bytes(r.out(1))};
}

TEST(SpectrumThreads, BlocksSameBitsForEveryWorkerCount) {
    Env cap("OPENBLAS_NUM_THREADS", nullptr);
    Env omp("OMP_NUM_THREADS", nullptr);
    // Many small blocks of mixed orders (0 among them) around two large ones.
    std::vector<std::size_t> orders;
    orders.reserve(602);
    for (int k = 0; k < 600; ++k) orders.push_back(static_cast<std::size_t>((k * 7) % 41));
    orders.insert(orders.begin() + 100, 700);
    orders.push_back(450);
    orders.push_back(0);
    std::vector<double> sz(orders.begin(), orders.end());
    Array data = full(1, packed(orders, 3).size(), packed(orders, 3));
    Array sizes = row(sz);
    for (double flag : {1.0, 0.0}) {
        const Outputs one = blocks_with("1", data, sizes, flag);
        ASSERT_FALSE(one.values.empty());
        for (const char* forced : std::vector<const char*>{"2", "3", "8", "16", nullptr}) {
            for (int rep = 0; rep < 2; ++rep) {
                const Outputs many = blocks_with(forced, data, sizes, flag);
                EXPECT_TRUE(many.vectors == one.vectors && many.values == one.values)
                    << "flag " << flag << ", workers " << (forced ? forced : "own choice");
            }
        }
    }
}


// The most threads seen while fn runs on this thread.
template <class Fn>
int peak_threads_during(Fn fn) {
    std::atomic<bool> done{false};
    std::atomic<int> peak{0};
    std::thread sampler([&] {
        while (!done.load()) {
            const int n = threads_now();
            if (n > peak.load()) peak.store(n);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    fn();
    done.store(true);
    sampler.join();
    return peak.load();
}

TEST(SpectrumThreads, UserCapOfOneKeepsEveryCallOnOneThread) {
    const std::size_t n = 700;
    Array a = full(n, n, randomSymmetric(n, 5));
    Array lo = scalar(1), hi = scalar(static_cast<double>(n));
    Array opts = record({{"range", scalar(3)}, {"abstol", scalar(0)}});
    std::vector<std::size_t> orders(400, 12);
    orders.push_back(500);
    std::vector<double> sz(orders.begin(), orders.end());
    Array data = full(1, packed(orders, 9).size(), packed(orders, 9));
    Array sizes = row(sz);
    auto all_calls = [&] {
        EXPECT_TRUE(call("fullSpectrum", 2, std::vector<const Array*>{&a}).ok());
        EXPECT_TRUE(call("selectSpectrum", 3, std::vector<const Array*>{&a, &lo, &hi, &opts}).ok());
        EXPECT_TRUE(call("blockSpectrum", 2, std::vector<const Array*>{&data, &sizes}).ok());
    };
    all_calls();  // plug-ins loaded, buffers mapped
    const int before = threads_settled(1);
    ASSERT_GT(before, 0) << "cannot read /proc/self/task";
    {
        Env forced("MEXTOOLBOX_LAPACK_THREADS", "4");
        Env cap("OPENBLAS_NUM_THREADS", nullptr);
        Env omp("OMP_NUM_THREADS", nullptr);
        // + the sampler + 3 of the team
        EXPECT_GE(peak_threads_during(all_calls), before + 4) << "the sampler sees no threads";
        EXPECT_EQ(threads_settled(before), before) << "threads left running after the calls";
    }
    for (const char* var : {"OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS"}) {
        Env forced("MEXTOOLBOX_LAPACK_THREADS", "4");
        Env cap("OPENBLAS_NUM_THREADS", nullptr);
        Env omp("OMP_NUM_THREADS", nullptr);
        Env one(var, "1");
        ASSERT_EQ(threads_settled(before), before);
        EXPECT_EQ(peak_threads_during(all_calls), before + 1) << var << "=1";  // the sampler only
    }
}

}  // namespace
