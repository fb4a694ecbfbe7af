// A kernel that compiles with GCC and clang but not with Visual Studio: a
// GCC builtin and a 128-bit integer. check-msvc must refuse it.
#include <cstdint>

std::uint64_t product_high(std::uint64_t a, std::uint64_t b, const double* next) {
    __builtin_prefetch(next, 0);
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
}
