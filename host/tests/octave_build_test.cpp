// The memory guard's count and the size check as the Octave build of a
// plug-in compiles them, against Octave's own mex.h: Octave copies each
// output when the call returns, and its sizes are signed, so an array whose
// element count fits in 63 bits may still wrap in bytes.
#include "memory_guard.h"
#include "mexapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

using mexapi::MemoryNeed;

TEST(OctaveBuild, EachOutputCountsTwiceScratchOnce) {
    ASSERT_TRUE(std::is_signed<mwSize>::value) << "Octave's mwSize is expected signed";
    EXPECT_EQ(MemoryNeed().output(1000, 8).bytes(), 16000u);
    EXPECT_EQ(MemoryNeed().output(3, 8).scratch(5, 4).output(1, 8).bytes(), 48u + 20u + 16u);
    // Twice an output beyond half of 2^64 saturates.
    EXPECT_EQ(MemoryNeed().output(std::uint64_t{1} << 60, 8).bytes(), UINT64_MAX);
}

TEST(OctaveBuild, SizesWhoseBytesPassTheSignedRangeWrap) {
    constexpr std::uint64_t p60 = std::uint64_t{1} << 60;
    struct Case {
        std::uint64_t m, n, bytes;
        bool wraps;
    };
    const Case cases[] = {
        {1,                     p60 - 1,               8, false},  // 2^63 - 8 bytes
        {1,                     p60,                   8, true},   // 2^60 elements, 2^63 bytes
        {2,                     p60 / 2,               8, true},
        {2,                     std::uint64_t{1} << 61, 8, true},  // 2^62 elements fit, bytes do not
        {std::uint64_t{1} << 31, std::uint64_t{1} << 31, 8, true},
        {std::uint64_t{1} << 30, (std::uint64_t{1} << 30) - 1, 8, false},
        {1,                     p60 * 4,               2, true},   // 2^62 elements of 2 bytes
        {1,                     p60 * 4 - 1,           2, false},
        {8,                     p60 - 1,               1, false},  // bytes of 1: elements decide
        {0,                     UINT64_MAX,            8, false},  // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(mexapi::wrapsSignedSize(c.m, c.n, c.bytes), c.wraps)
            << c.m << " x " << c.n << " x " << c.bytes;
}

}  // namespace
