// Random symmetric blocks for the eigen benchmarks.
#ifndef BENCH_RANDOM_BLOCKS_H
#define BENCH_RANDOM_BLOCKS_H

#include <cstddef>
#include <random>
#include <vector>

// count symmetric blocks of order b, packed side by side (b-by-count*b),
// entries uniform in [-1, 1) from the given seed.
inline std::vector<double> randomBlocks(std::size_t b, std::size_t count, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(b * b * count);
    for (std::size_t k = 0; k < count; ++k) {
        double* blk = &a[k * b * b];
        for (std::size_t j = 0; j < b; ++j)
            for (std::size_t i = 0; i <= j; ++i) blk[i + j * b] = blk[j + i * b] = u(gen);
    }
    return a;
}

#endif
