// The library's memory in the team's terms: under RLIMIT_DATA the team is
// smaller, and the library is told so before it splits any work.
#include "library_emulation.h"
#include "threads/lapack_threads.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using namespace library_emulation;

#if !defined(__SANITIZE_THREAD__)
// (ThreadSanitizer's shadow memory counts as data: the limit is not
// measurable there.)
long data_bytes() {
    long v[6] = {};
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) v[5] = 0;
        std::fclose(f);
    }
    return v[5] * sysconf(_SC_PAGESIZE);
}

TEST(TeamRuntime, DataLimitLowersTheCountBeforeTheLibraryIsTold) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &old), 0);
    const std::uint64_t three = lapack_threads::library_bytes(3), four = lapack_threads::library_bytes(4);
    ASSERT_GT(four, three);
    rlimit lim = old;
    // Threads take at most half of what is left.
    lim.rlim_cur = static_cast<rlim_t>(data_bytes()) + 2 * three + (four - three);
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &lim), 0);
    int got = 0, told = 0;
    std::string bad;
    {
        lapack_threads::Scope scope(8, 100);
        got = scope.threads();
        told = g_told;
        bad = library_call(Release::keeps_count_opens_without, std::chrono::milliseconds(5000));
    }
    setrlimit(RLIMIT_DATA, &old);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(told, 3);
    EXPECT_EQ(bad, "");
}
#endif

}  // namespace
