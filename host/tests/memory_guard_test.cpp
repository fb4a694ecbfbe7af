// The memory guard's pieces: saturating counts, the figures in its message,
// and the cgroup arithmetic on fake cgroup trees (v2 and v1), since the
// machines the tests run on seldom have a memory limit of their own.
#include "memory_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using mexapi::MemoryNeed;

std::string format(std::uint64_t bytes) {
    char text[32];
    mexapi::formatBytes(bytes, text, sizeof text);
    return text;
}

TEST(MemoryGuard, CountsSaturateInsteadOfWrapping) {
    EXPECT_EQ(MemoryNeed().output(3, 8).scratch(5, 4).bytes(), std::uint64_t{3} * 8 * mexapi::kOutputCopies + 20);
    EXPECT_EQ(MemoryNeed().output(UINT64_MAX / 4, 8).bytes(), UINT64_MAX);
    EXPECT_EQ(MemoryNeed().scratch(UINT64_MAX / 2, 1).scratch(UINT64_MAX / 2 + 2, 1).bytes(), UINT64_MAX);
    EXPECT_EQ(MemoryNeed::times(0, UINT64_MAX), 0u);
}

TEST(MemoryGuard, FiguresInTheMessage) {
    EXPECT_EQ(format(0), "0 bytes");
    EXPECT_EQ(format(999), "999 bytes");
    EXPECT_EQ(format(1000), "1.0 kB");
    EXPECT_EQ(format(999960), "1.0 MB");
    EXPECT_EQ(format(17179869184u), "17.2 GB");
    EXPECT_EQ(format(21300000000u), "21.3 GB");
    EXPECT_EQ(format(4000000000016u), "4.0 TB");
    EXPECT_EQ(format(UINT64_MAX - 1), "18.4 EB");
    EXPECT_EQ(format(UINT64_MAX), "more than 18.4 EB");
}

#if defined(__linux__)
struct FakeTree {
    std::string root;
    FakeTree(const FakeTree&) = delete;
    FakeTree& operator=(const FakeTree&) = delete;
    FakeTree() {
        char pattern[] = "/tmp/memory_guard_test.XXXXXX";
        root = mkdtemp(pattern);
    }
    ~FakeTree() { std::system(("rm -rf '" + root + "'").c_str()); }
    void file(const std::string& path, const std::string& text) const {
        const std::string full = root + path;
        for (std::size_t at = root.size() + 1; (at = full.find('/', at)) != std::string::npos; ++at)
            mkdir(full.substr(0, at).c_str(), 0700);
        std::ofstream(full) << text;
    }
};

using mexapi::memory_detail::addLevels;
using mexapi::memory_detail::CgroupLevels;

std::uint64_t headroom(const CgroupLevels& found) {
    std::uint64_t available = UINT64_MAX;
    mexapi::memory_detail::cgroupsAvailable(found, available);
    return available;
}

// v2: the limit of an ancestor counts, "max" is none, the inactive file
// cache is not counted as used; the smallest headroom wins.
TEST(MemoryGuard, CgroupV2LimitsOfTheGroupAndItsAncestors) {
    FakeTree t;
    t.file("/a/memory.max", "1000000\n");
    t.file("/a/memory.current", "600000\n");
    t.file("/a/memory.stat", "anon 400000\nfile 200000\ninactive_file 100000\nactive_file 100000\n");
    t.file("/a/b/memory.max", "max\n");
    t.file("/a/b/memory.current", "500000\n");
    t.file("/a/b/c/memory.max", "2000000\n");
    t.file("/a/b/c/memory.current", "1800000\n");
    t.file("/a/b/c/memory.stat", "inactive_file 0\n");
    CgroupLevels found;
    addLevels(found, t.root.c_str(), "/a/b", true);
    ASSERT_EQ(found.count, 2);  // b and a; the root cannot be limited
    EXPECT_EQ(headroom(found), 1000000u - 500000u);

    CgroupLevels deeper;
    addLevels(deeper, t.root.c_str(), "/a/b/c", true);
    ASSERT_EQ(deeper.count, 3);
    EXPECT_EQ(headroom(deeper), 200000u);  // c: 2000000 - 1800000 beats a's 500000
}

// A limit set after the levels were found counts from the next reading on:
// on a level that had "max", and on one that had no memory files at all
// (its controller enabled later).
TEST(MemoryGuard, CgroupLimitSetLaterCounts) {
    FakeTree t;
    t.file("/s/memory.max", "max\n");
    t.file("/s/memory.current", "700000\n");
    t.file("/s/u/cgroup.procs", "1\n");
    CgroupLevels found;
    addLevels(found, t.root.c_str(), "/s/u", true);
    ASSERT_EQ(found.count, 2);
    EXPECT_EQ(headroom(found), UINT64_MAX);
    t.file("/s/memory.max", "1000000\n");
    EXPECT_EQ(headroom(found), 300000u);
    // Between looks at every level only the limited ones are read.
    bool limited[CgroupLevels::kMax] = {};
    std::uint64_t available = UINT64_MAX;
    mexapi::memory_detail::cgroupsAvailable(found, true, limited, available);
    EXPECT_EQ(available, 300000u);
    t.file("/s/u/memory.max", "500000\n");
    t.file("/s/u/memory.current", "400000\n");
    available = UINT64_MAX;
    mexapi::memory_detail::cgroupsAvailable(found, false, limited, available);
    EXPECT_EQ(available, 300000u);
    mexapi::memory_detail::cgroupsAvailable(found, true, limited, available);
    EXPECT_EQ(available, 100000u);
    EXPECT_EQ(headroom(found), 100000u);
}

// v1: "no limit" is a number near 2^63; usage above the limit leaves nothing.
TEST(MemoryGuard, CgroupV1Limits) {
    FakeTree t;
    t.file("/memory.limit_in_bytes", "9223372036854771712\n");
    t.file("/job/memory.limit_in_bytes", "3000000\n");
    t.file("/job/memory.usage_in_bytes", "2500000\n");
    t.file("/job/memory.stat", "cache 1000\ntotal_cache 500000\ntotal_inactive_file 400000\n");
    CgroupLevels found;
    addLevels(found, t.root.c_str(), "/job", false);
    ASSERT_EQ(found.count, 1);
    EXPECT_EQ(headroom(found), 3000000u - (2500000u - 400000u));
    t.file("/job/memory.usage_in_bytes", "3500000\n");
    t.file("/job/memory.stat", "total_inactive_file 0\n");
    EXPECT_EQ(headroom(found), 0u);
}

// On this machine: at most MemAvailable, and something.
TEST(MemoryGuard, MachineReadingIsAtMostMemAvailable) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    while (meminfo >> key && key != "MemAvailable:") meminfo.ignore(256, '\n');
    ASSERT_EQ(key, "MemAvailable:");
    meminfo >> kb;
    const std::uint64_t available = mexapi::availableMemory();
    EXPECT_GT(available, 0u);
    // Within what other processes may free or take meanwhile.
    EXPECT_LE(available, kb * 1024 + (std::uint64_t{1} << 30));
}
#endif

}  // namespace
