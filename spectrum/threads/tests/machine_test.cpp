// What the machine says, as the rule reads it: the CPU quota of the cgroup
// and its parents from a tree of files (cgroup v1 and v2, nested, mounted
// below a root or out of sight), and, where this test may make one, a real
// cgroup's quota as a child process inside it reads it.
#include "threads/machine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

// A tree of the files quota_cores reads, under a folder of its own.
class FakeRoot {
public:
    FakeRoot() {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string. On
        // failure dir_ stays empty, which the test checks before writing.
        std::string pattern = (std::filesystem::temp_directory_path() / "quota-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~FakeRoot() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    FakeRoot(const FakeRoot&) = delete;
    FakeRoot& operator=(const FakeRoot&) = delete;
    void write(const std::string& path, const std::string& text) const {
        // Joined as strings because `path` starts with a slash: the filesystem operator / would
        // drop dir_ and give the real /proc or /sys path.
        const std::filesystem::path p = dir_ + path;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before quota_cores reads it.
        std::ofstream(p) << text;
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// The fourth field is the cgroup folder the mount shows, the fifth where it is mounted; the type
// follows the lone dash.
const char* const kV2Mount = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// Two hierarchies, so that a case can put a misleading quota in the cpuset one.
const char* const kV1Mounts =
    "33 25 0:28 / /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n"
    "34 25 0:29 / /sys/fs/cgroup/cpu,cpuacct rw shared:9 - cgroup cgroup rw,cpu,cpuacct\n";

TEST(LapackThreadsRule, CpuQuotaOfTheCgroupAndItsParents) {
    struct Case {
        const char* what;
        std::string cgroup, mountinfo;
        std::vector<std::pair<std::string, std::string>> files;
        // Expected whole processors, with 0 for no quota. Fractions round down but not below one:
        // 250000 / 100000 gives 2, and 50000 / 100000 gives 1.
        int cores;
    };
    // With quotas of 8 and 1.5 on a folder and its parent, the smaller binds and gives 1. In the
    // v1 case the cpu hierarchy's 4 must win over the 1 under cpuset. A mount of /outer shows
    // /outer/inner as /sys/fs/cgroup/inner; for /elsewhere it shows nothing, so the quota file at
    // the mount point must not be taken for ours.
    const Case cases[] = {
        {"v2 without a quota", "0::/user.slice/s1\n", kV2Mount,
         {{"/sys/fs/cgroup/user.slice/s1/cpu.max", "max 100000\n"}}, 0},
        {"v2, the folder's own", "0::/user.slice/s1\n", kV2Mount,
         {{"/sys/fs/cgroup/user.slice/s1/cpu.max", "250000 100000\n"}}, 2},
        {"v2, a parent's smaller quota binds", "0::/user.slice/s1\n", kV2Mount,
         {{"/sys/fs/cgroup/user.slice/s1/cpu.max", "800000 100000\n"},
          {"/sys/fs/cgroup/user.slice/cpu.max", "150000 100000\n"}}, 1},
        {"half a processor: one", "0::/job\n", kV2Mount, {{"/sys/fs/cgroup/job/cpu.max", "50000 100000\n"}}, 1},
        {"v1, the cpu hierarchy of several", "12:cpuset:/\n4:cpu,cpuacct:/docker/abc\n0::/\n", kV1Mounts,
         {{"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "400000\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"},
          {"/sys/fs/cgroup/cpuset/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/cpuset/cpu.cfs_period_us", "100000\n"}}, 4},
        {"v1 without a quota", "4:cpu,cpuacct:/docker/abc\n", kV1Mounts,
         {{"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}}, 0},
        {"a mount of a cgroup below the root", "0::/outer/inner\n",
         "30 25 0:26 /outer /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"/sys/fs/cgroup/inner/cpu.max", "300000 100000\n"}}, 3},
        {"our cgroup out of the mount's sight", "0::/elsewhere\n",
         "30 25 0:26 /outer /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 0},
        {"no cgroup files", "", "", {}, 0},
        {"garbage", "0::/x\n", kV2Mount, {{"/sys/fs/cgroup/x/cpu.max", "lots\n"}}, 0},
    };
    for (const Case& c : cases) {
        // A new tree for each case, so no file of an earlier one can be found.
        FakeRoot root;
        ASSERT_FALSE(root.dir().empty());
        // An empty text leaves the file out altogether, which is what the case without cgroup
        // files needs.
        if (!c.cgroup.empty()) root.write("/proc/self/cgroup", c.cgroup);
        if (!c.mountinfo.empty()) root.write("/proc/self/mountinfo", c.mountinfo);
        for (const auto& [path, text] : c.files) root.write(path, text);
        EXPECT_EQ(lapack_threads::quota_cores(root.dir()), c.cores) << c.what;
    }
}

// The kernel's own files, where this test may make a cgroup with a quota of
// one and a half processors (root, a writable v1 cpu or v2 hierarchy): a
// child moved into it reads one processor, and the rule gives it one core.
TEST(LapackThreadsRule, CpuQuotaOfARealCgroup) {
#if defined(__linux__)
    if (geteuid() != 0) GTEST_SKIP() << "making a cgroup needs root";
    const auto quota = lapack_threads::quota_cores();
    // A quota already in force could bind below the 1.5 processors set here and blur the result.
    if (quota != 0) GTEST_SKIP() << "this process runs under a quota already (" << quota << ")";
    namespace fs = std::filesystem;
    const std::string name = "mextoolbox-quota-test-" + std::to_string(getpid());
    std::string dir;
    std::vector<std::pair<std::string, std::string>> settings;
    std::error_code ec;
    // This file marks a v2 hierarchy mounted here; otherwise the v1 cpu mounts are tried.
    if (fs::exists("/sys/fs/cgroup/cgroup.controllers")) {
        std::ifstream controllers("/sys/fs/cgroup/cgroup.subtree_control");
        std::string line;
        std::getline(controllers, line);
        if (line.find("cpu") == std::string::npos) GTEST_SKIP() << "the v2 root does not delegate the cpu controller";
        dir = "/sys/fs/cgroup/" + name;
        settings = {{"cpu.max", "150000 100000"}};
    } else {
        // When both paths exist, the later one is used.
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            if (fs::exists(std::string(mount) + "/cpu.cfs_quota_us")) dir = std::string(mount) + "/" + name;
        }
        if (dir.empty()) GTEST_SKIP() << "no cgroup cpu hierarchy is mounted";
        settings = {{"cpu.cfs_period_us", "100000"}, {"cpu.cfs_quota_us", "150000"}};
    }
    // Also false when the folder exists already; the process id in the name makes that unlikely.
    if (!fs::create_directory(dir, ec)) GTEST_SKIP() << "cannot make " << dir << ": " << ec.message();
    bool set = true;
    for (const auto& [file, value] : settings) {
        std::string path = dir;
        path += '/';
        path += file;
        // The write stands before `&& set`, so an earlier failure does not skip the later
        // settings.
        set = static_cast<bool>(std::ofstream(path) << value) && set;
    }
    // Stays -1 when fork or waitpid fails or a signal ends the child, and the last check then
    // fails.
    int seen = -1;
    if (set) {
        // Only a child joins the cgroup: this process keeps its own limits for the tests that
        // follow, and the folder is empty again once the child has ended.
        const pid_t child = fork();
        if (child == 0) {
            // The stream closes with this statement, so the child's own process id is written
            // before the quota is read.
            const bool moved = static_cast<bool>(std::ofstream(dir + "/cgroup.procs") << getpid());
            const int q = lapack_threads::quota_cores();
            const int cores = lapack_threads::sample(false).cores;
            // _exit leaves without running the parent's exit handlers or flushing its copied
            // output buffers. The code carries the result: 0 is right, 100 not moved, otherwise 10
            // plus the quota read, so 12 means 2 processors.
            _exit(!moved ? 100 : q == 1 && cores == 1 ? 0 : 10 + q);
        }
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) seen = WEXITSTATUS(status);
    }
    // Comes before the checks below, which can leave the function, and after waitpid, since a
    // cgroup that still holds a process cannot be removed.
    fs::remove(dir, ec);
    ASSERT_TRUE(set) << "cannot set the quota of " << dir;
    if (seen == 100) GTEST_SKIP() << "a process cannot join " << dir << " here";
    EXPECT_EQ(seen, 0) << "quota_cores read " << seen - 10 << " (or sample's cores were not 1) under 1.5 processors";
#else
    GTEST_SKIP() << "cgroups are Linux's";
#endif
}

}  // namespace
