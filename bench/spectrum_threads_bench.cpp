// The thread-count rule of the eigen plug-ins, through the stand-in host:
// each case is timed with the plug-in's own choice and with the count forced
// (MEXTOOLBOX_LAPACK_THREADS) to 1, 2, 4, 8 and every core of the affinity
// mask, first on the machine as it is ("idle": other work on a shared machine
// is not stopped) and then under a background load of one busy process per
// core, which this program starts, bounds with alarm() and kills; or
// ("bursty") under scripts/bursty-load, four lanes per core of the affinity
// mask, short processes coming and going as in a parallel build, where the
// forced counts follow the load as a user's do (elsewhere they are kept as
// they are, MEXTOOLBOX_LAPACK_FOLLOW=0, to show what the rule avoids).
// Configurations alternate within each repetition and the best time of each
// is kept, so the ratios compare figures taken side by side:
//   idle:  own / best forced        (target: at most 1.1)
//   load:  own / forced 1           (target: at most 1.2)
//   blocks idle: forced 1 / own     (target: at least 4 for 3x3 and 30x30)
// blockSpectrum's outputs of every configuration are compared bit for bit
// with the one-thread run ("bits" column).
//   spectrum_threads_bench [idle|load|both|bursty] [quick|blocks|select|all|peers|case:<name>]
// quick (the default, a few minutes) leaves out n = 2000 and 4000, blocks
// runs blockSpectrum only, select selectSpectrum only, all runs every case (about a quarter of an hour).
// peers runs the cases of bench/spectrum_peers (the calls numpy and scipy
// are timed on there) with the own choice and one thread only, case:<name>
// the one of them so named, printing its row alone.
// Prints Markdown tables.
#include "arrays.h"
#include "threads/lapack_threads.h"
#include "random_blocks.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

extern "C" char* openblas_get_corename(void);

namespace {

using namespace testing_arrays;
using Clock = std::chrono::steady_clock;

struct Case {
    std::string name;
    const char* plugin;
    std::vector<Array> inputs;
    double single_estimate;  // seconds on one idle core, to choose repetitions
};

Case selectCase(std::size_t n, const std::string& what, double lower, double upper, double range) {
    Case c{
        "selectSpectrum n=" + std::to_string(n) + " (" + what + ")", "selectSpectrum", {}, 2e-10 * n * n * n};
    c.inputs.push_back(full(n, n, randomBlocks(n, 1, 8)));
    c.inputs.push_back(scalar(lower));
    c.inputs.push_back(scalar(upper));
    c.inputs.push_back(record({{"range", scalar(range)}, {"abstol", scalar(0)}}));
    return c;
}

Case blockCase(std::size_t b, std::size_t count) {
    Case c{"blockSpectrum " + std::to_string(count) + " x " + std::to_string(b) + "x" + std::to_string(b),
           "blockSpectrum",
           {},
           count * lapack_threads::block_seconds(b, 'V')};
    c.inputs.push_back(full(b, b * count, randomBlocks(b, count, 9)));
    c.inputs.push_back(full(1, count, std::vector<double>(count, static_cast<double>(b))));
    return c;
}

// The cases of bench/spectrum_peers: the same calls as its numpy and scipy
// side (matrices of the same distribution, entries uniform in [-1, 1)).
std::vector<Case> peerCases() {
    std::vector<Case> out;
    for (std::size_t n : {1000, 2000, 4000}) {
        Case c{"fullSpectrum n=" + std::to_string(n), "fullSpectrum", {}, 2.5e-10 * n * n * n};
        c.inputs.push_back(full(n, n, randomBlocks(n, 1, 7)));
        out.push_back(std::move(c));
    }
    for (std::size_t n : {1000, 2000, 4000}) {
        const double dn = static_cast<double>(n);
        const std::size_t top_first = n - n / 10 + 1;  // the first index of the top n/10
        out.push_back(selectCase(n, "top n/10", static_cast<double>(top_first), dn, 3));
        out.push_back(selectCase(n, "10 lowest", 1, 10, 3));
        // About 5% of the spectrum: the semicircle of radius 2 sqrt(n / 3)
        // holds 4x / (pi r) of its eigenvalues in [-x, x].
        const double x = 0.05 * 3.14159265358979 / 4 * 2 * std::sqrt(dn / 3);
        out.push_back(selectCase(n, "values in [-x, x], about 5%", -x, x, 2));
    }
    for (auto [b, count] : {std::pair<std::size_t, std::size_t>{3, 100000}, {10, 10000}, {100, 100}})
        out.push_back(blockCase(b, count));
    return out;
}

std::vector<Case> cases(const std::string& which) {
    if (which == "peers") return peerCases();
    if (which.rfind("case:", 0) == 0) {  // one of them, by name
        std::vector<Case> one;
        for (Case& c : peerCases())
            if (c.name == which.substr(5)) one.push_back(std::move(c));
        if (one.empty()) std::fprintf(stderr, "no case named '%s'\n", which.substr(5).c_str()), std::exit(2);
        return one;
    }
    std::vector<Case> out;
    std::vector<std::size_t> orders = {100, 300, 1000, 2000, 4000};
    if (which == "quick") orders = {100, 300, 1000};
    if (which == "blocks") orders = {};
    const bool full_wanted = which != "select";
    for (std::size_t n : orders) {
        if (!full_wanted) break;
        Case c{"fullSpectrum n=" + std::to_string(n), "fullSpectrum", {}, 2.5e-10 * n * n * n};
        c.inputs.push_back(full(n, n, randomBlocks(n, 1, 7)));
        out.push_back(std::move(c));
    }
    for (std::size_t n : orders) {  // the largest tenth of the spectrum, by index
        const std::size_t top_first = n - n / 10 + 1;
        out.push_back(selectCase(n, "top n/10", static_cast<double>(top_first), static_cast<double>(n), 3));
    }
    const std::pair<std::size_t, std::size_t> blocks[] = {{3, 100000}, {10, 10000}, {30, 1000}, {100, 100}};
    for (auto [b, count] : blocks) {
        if (which == "select") break;
        out.push_back(blockCase(b, count));
    }
    return out;
}

// One busy process per core, each ending itself after `seconds`.
std::vector<pid_t> start_load(int cores, unsigned seconds) {
    std::vector<pid_t> pids;
    for (int k = 0; k < cores; ++k) {
        const pid_t p = fork();
        if (p == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            alarm(seconds);
            volatile unsigned long x = 0;
            for (;;) x = x + 1;
        }
        if (p > 0) pids.push_back(p);
    }
    return pids;
}

// scripts/bursty-load on the cores this process may use, `lanes` lanes,
// ending itself after `seconds`; stopped by its pid (it stops its lanes).
pid_t start_bursty(int lanes, unsigned seconds) {
    const std::string script = std::string(MEXTOOLBOX_SOURCE_DIR) + "/scripts/bursty-load";
    const std::string p = std::to_string(lanes), s = std::to_string(seconds);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execl("/bin/bash", "bash", script.c_str(), "-p", p.c_str(), "-s", s.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop_load(std::vector<pid_t>& pids) {
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) waitpid(p, nullptr, 0);
    pids.clear();
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A forced count, kept as it is whatever the load (the count is what is
// measured); 0: the rule's own choice, which follows the load.
// Under the bursty load the forced counts follow the load (g_forced_follow).
bool g_forced_follow = false;
void force(int threads) {
    if (threads == 0) {
        unsetenv("MEXTOOLBOX_LAPACK_THREADS");
        unsetenv("MEXTOOLBOX_LAPACK_FOLLOW");
    } else {
        setenv("MEXTOOLBOX_LAPACK_THREADS", std::to_string(threads).c_str(), 1);
        if (g_forced_follow)
            unsetenv("MEXTOOLBOX_LAPACK_FOLLOW");
        else
            setenv("MEXTOOLBOX_LAPACK_FOLLOW", "0", 1);
    }
}

bool same_bits(const standin::CallResult& a, const standin::CallResult& b) {
    for (std::size_t i = 0; i < 2; ++i) {
        const mxArray* x = a.out(i);
        const mxArray* y = b.out(i);
        if (!x || !y) return false;
        const std::size_t n = mxGetNumberOfElements(x);
        if (n != mxGetNumberOfElements(y) || std::memcmp(mxGetPr(x), mxGetPr(y), n * sizeof(double)) != 0)
            return false;
    }
    return true;
}

void run(const char* mode, const std::string& which) {
    const int cores = lapack_threads::sample(false).cores;
    std::vector<int> counts = {0, 1, 2, 4, 8, cores};  // 0: the plug-in's own choice
    const bool single = which.rfind("case:", 0) == 0;  // one row, no heading (bench/spectrum_peers)
    if (which == "peers" || single) counts = {0, 1};
    if (!single) {
        std::printf("\n### %s (%d cores in the affinity mask; load average %s)\n\n", mode, cores, [] {
            static char buf[64] = "?";
            if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
                if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
                std::fclose(f);
                buf[std::strcspn(buf, "\n")] = 0;
            }
            return buf;
        }());
        std::printf("| case | own ms |");
        for (std::size_t i = 1; i < counts.size(); ++i) std::printf(" %d |", counts[i]);
        std::printf(" own/best | own/1 | 1/own | bits |\n|---|---|");
        for (std::size_t i = 1; i < counts.size(); ++i) std::printf("---|");
        std::printf("---|---|---|---|\n");
    }
    // A forced count that ran more than 8 times slower than one thread is
    // not run again for the larger cases of the same plug-in (shown as
    // "collapsed"): on a busy machine it only takes longer with the order.
    std::vector<bool> collapsed(counts.size(), false);
    std::string series;
    for (Case& c : cases(which)) {
        if (c.plugin != series) collapsed.assign(counts.size(), false), series = c.plugin;
        standin::Plugin p(pluginPath(c.plugin));
        std::vector<const mxArray*> args;
        args.reserve(c.inputs.size());
        for (Array& a : c.inputs) args.push_back(a.get());
        const int nlhs = std::string(c.plugin) == "selectSpectrum" ? 3 : 2;
        const int reps = c.single_estimate > 5.0 ? 1 : c.single_estimate > 0.5 ? 3 : 7;
        std::vector<double> best(counts.size(), 1e300);
        double one_cpu = 1e300;  // CPU time of the calling thread in the one-thread runs
        standin::CallResult reference;
        bool bits = true;
        for (int r = 0; r < reps; ++r) {
            // Each repetition starts at another configuration, so that none
            // always runs right after the same one.
            for (std::size_t j = 0; j < counts.size(); ++j) {
                const std::size_t i = (j + r) % counts.size();
                if (collapsed[i]) continue;
                force(counts[i]);
                const double cpu0 = thread_cpu_seconds();
                const auto t0 = Clock::now();
                standin::CallResult res = p.call(nlhs, args);
                const double t = std::chrono::duration<double>(Clock::now() - t0).count();
                if (!res.ok()) {
                    std::fprintf(stderr, "%s: %s\n", c.name.c_str(), res.message.c_str());
                    std::exit(1);
                }
                best[i] = std::min(best[i], t);
                if (counts[i] == 1) one_cpu = std::min(one_cpu, thread_cpu_seconds() - cpu0);
                if (std::string(c.plugin) == "blockSpectrum") {
                    if (counts[i] == 1 && r == 0)
                        reference = std::move(res);
                    else if (r > 0 || j > 1)
                        bits = bits && same_bits(reference, res);
                }
            }
        }
        force(0);
        for (std::size_t i = 2; i < counts.size(); ++i)
            if (!collapsed[i] && best[i] > 8 * best[1]) collapsed[i] = true, best[i] = -best[i];
        const double own = best[0];
        double forced_best = best[1];
        for (std::size_t i = 2; i < counts.size(); ++i)
            if (best[i] > 0 && best[i] < 1e300) forced_best = std::min(forced_best, best[i]);
        std::printf("| %s | %.2f |", c.name.c_str(), own * 1e3);
        for (std::size_t i = 1; i < counts.size(); ++i) {
            if (best[i] >= 1e300)
                std::printf(" collapsed |");
            else
                std::printf(" %.2f |", std::abs(best[i]) * 1e3);
        }
        std::printf(" %.2f | %.2f | %.2f | %s |\n", own / forced_best, own / best[1], best[1] / own,
                    std::string(c.plugin) == "blockSpectrum" ? (bits ? "same" : "DIFFER") : "");
        // bench/spectrum_peers also compares the one-thread runs' CPU time,
        // which leaves out the waits for a core on a busy machine.
        if (single) std::printf("one-thread CPU ms: %.2f\n", one_cpu * 1e3);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "both";
    const std::string which = argc > 2 ? argv[2] : "quick";
    unsetenv("OPENBLAS_NUM_THREADS");
    unsetenv("OMP_NUM_THREADS");
    unsetenv("GOTO_NUM_THREADS");
    if (which.rfind("case:", 0) != 0)
        std::printf("Times in ms, best of the repetitions; forced counts as columns.\n");
    // The plug-ins link the same static library as this program, which reads
    // the same environment (OPENBLAS_CORETYPE among it) to choose its kernels.
    const char* coretype = std::getenv("OPENBLAS_CORETYPE");
    std::printf("OpenBLAS core type: %s (OPENBLAS_CORETYPE %s)\n", openblas_get_corename(),
                coretype ? coretype : "unset");
    if (mode == "idle" || mode == "both") run("idle", which);
    if (mode == "load" || mode == "both") {
        std::vector<pid_t> load = start_load(lapack_threads::sample(false).cores, 900);
        usleep(200000);
        run("full background load (one busy process per core)", which);
        stop_load(load);
    }
    if (mode == "bursty") {
        const int cores = lapack_threads::sample(false).cores;
        const pid_t load = start_bursty(4 * cores, 3600);
        usleep(500000);
        g_forced_follow = true;
        run("bursty load (scripts/bursty-load, four lanes per core; forced counts follow the load)", which);
        // TERM: the script stops its lanes by their pids before it ends.
        kill(load, SIGTERM);
        waitpid(load, nullptr, 0);
    }
    return 0;
}
