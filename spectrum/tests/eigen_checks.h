// Independent checks of eigen-decompositions, written without LAPACK:
// symmetric test matrices with a known spectrum, residuals and orthonormality.
#ifndef SPECTRUM_TESTS_EIGEN_CHECKS_H
#define SPECTRUM_TESTS_EIGEN_CHECKS_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace eigen_checks {

using Matrix = std::vector<double>;  // column-major, square

inline double eps() { return std::numeric_limits<double>::epsilon(); }

// Q diag(lambda) Q^T with Q a product of three random Householder
// reflections, so the spectrum is exactly lambda up to rounding.
inline Matrix withSpectrum(const std::vector<double>& lambda, unsigned seed) {
    const std::size_t n = lambda.size();
    Matrix a(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) a[i + i * n] = lambda[i];
    std::mt19937 gen(seed);
    std::normal_distribution<double> normal;
    for (int r = 0; r < 3; ++r) {
        std::vector<double> v(n);
        double vv = 0;
        for (auto& x : v) { x = normal(gen); vv += x * x; }
        if (vv == 0) continue;
        // A <- H A H with H = I - 2 v v^T / (v^T v)
        for (std::size_t j = 0; j < n; ++j) {  // A <- H A, column by column
            double s = 0;
            for (std::size_t i = 0; i < n; ++i) s += v[i] * a[i + j * n];
            for (std::size_t i = 0; i < n; ++i) a[i + j * n] -= 2 * s / vv * v[i];
        }
        for (std::size_t i = 0; i < n; ++i) {  // A <- A H, row by row
            double s = 0;
            for (std::size_t j = 0; j < n; ++j) s += a[i + j * n] * v[j];
            for (std::size_t j = 0; j < n; ++j) a[i + j * n] -= 2 * s / vv * v[j];
        }
    }
    for (std::size_t j = 0; j < n; ++j)  // exact symmetry
        for (std::size_t i = j + 1; i < n; ++i) a[i + j * n] = a[j + i * n];
    return a;
}

inline Matrix randomSymmetric(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix a(n * n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i <= j; ++i) a[i + j * n] = a[j + i * n] = u(gen);
    return a;
}

// The symmetric matrix that the upper triangle of a describes.
inline Matrix fromUpper(const double* a, std::size_t n) {
    Matrix s(n * n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i <= j; ++i) s[i + j * n] = s[j + i * n] = a[i + j * n];
    return s;
}

// A copy whose strictly lower triangle is replaced by value (NaN by default),
// so that any read of it shows in the result.
inline Matrix poisonLower(Matrix a, std::size_t n,
                          double value = std::numeric_limits<double>::quiet_NaN()) {
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = j + 1; i < n; ++i) a[i + j * n] = value;
    return a;
}

inline double frobenius(const double* a, std::size_t count) {
    double s = 0;
    for (std::size_t k = 0; k < count; ++k) s += a[k] * a[k];
    return std::sqrt(s);
}

// max_j |A v_j - w_j v_j| / (n eps max(||A||_F, tiny)) over the first m
// columns of v (n-by-n, column-major): below a small constant for a backward
// stable solver.
inline double residualRatio(const Matrix& a, std::size_t n, const double* v, const double* w,
                            std::size_t m) {
    const double scale = std::max(frobenius(a.data(), n * n), std::numeric_limits<double>::min());
    double worst = 0;
    for (std::size_t j = 0; j < m; ++j) {
        double r = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double s = -w[j] * v[i + j * n];
            for (std::size_t k = 0; k < n; ++k) s += a[i + k * n] * v[k + j * n];
            r += s * s;
        }
        worst = std::max(worst, std::sqrt(r));
    }
    return worst / (static_cast<double>(std::max<std::size_t>(n, 1)) * eps() * scale);
}

// max |V^T V - I| over the first m columns, in units of n eps.
inline double orthonormalityRatio(const double* v, std::size_t n, std::size_t m) {
    double worst = 0;
    for (std::size_t p = 0; p < m; ++p)
        for (std::size_t q = 0; q <= p; ++q) {
            double s = 0;
            for (std::size_t i = 0; i < n; ++i) s += v[i + p * n] * v[i + q * n];
            worst = std::max(worst, std::fabs(s - (p == q ? 1.0 : 0.0)));
        }
    return worst / (static_cast<double>(std::max<std::size_t>(n, 1)) * eps());
}

inline bool ascending(const double* w, std::size_t m) {
    return std::is_sorted(w, w + m);
}

// Bound for both ratios: failures (a wrong triangle, offset or job) show as
// ratios of order 1 / (n eps), far beyond it.
constexpr double kRatioBound = 10.0;

}  // namespace eigen_checks

#endif
