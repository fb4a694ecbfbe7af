// Where a gateway call's time goes, phase by phase. With
// MEXTOOLBOX_SPECTRUM_TRACE set in the environment, a call that returns
// prints one line on the standard error:
//
//   spectrum trace: selectSpectrum n=2000 entry=1798876800.123456 check=0.000412 ...
//       solve=0.366012 finish=0.000020 exit=1798876800.490123
//
// entry and exit are the wall clock (seconds since the epoch, the clock of
// Octave's time()), so that a caller who reads the clock before and after
// the call sees the host's own hand-over on each side; each phase is the
// seconds since the one before. bench/spectrum_call_profile reads these
// lines. Without the variable a call costs one getenv. Holds no memory and
// needs no destructor, so a host error that ends the call without unwinding
// leaves nothing behind (and prints nothing).
#ifndef SPECTRUM_CALL_TRACE_H
#define SPECTRUM_CALL_TRACE_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace spectrum {

class CallTrace {
public:
    CallTrace(const char* name, std::uint64_t n)
        : on_(std::getenv("MEXTOOLBOX_SPECTRUM_TRACE") != nullptr), name_(name), n_(n) {
        if (!on_) return;
        entry_ = std::chrono::system_clock::now();
        last_ = std::chrono::steady_clock::now();
    }
    // The phase that has just ended (a string literal; at most kPhases).
    void mark(const char* phase) {
        if (!on_ || count_ == kPhases) return;
        const auto t = std::chrono::steady_clock::now();
        names_[count_] = phase;
        seconds_[count_++] = std::chrono::duration<double>(t - last_).count();
        last_ = t;
    }
    // The last phase, then the line.
    void done(const char* phase) {
        if (!on_) return;
        mark(phase);
        const auto exit = std::chrono::system_clock::now();
        char line[512];
        int used = std::snprintf(line, sizeof line, "spectrum trace: %s n=%llu entry=%.6f", name_,
                                 static_cast<unsigned long long>(n_), epoch_seconds(entry_));
        for (int i = 0; i < count_ && used > 0 && used < static_cast<int>(sizeof line); ++i)
            used += std::snprintf(line + used, sizeof line - used, " %s=%.6f", names_[i], seconds_[i]);
        if (used > 0 && used < static_cast<int>(sizeof line))
            std::snprintf(line + used, sizeof line - used, " exit=%.6f\n", epoch_seconds(exit));
        std::fputs(line, stderr);
        std::fflush(stderr);
    }

private:
    static constexpr int kPhases = 10;
    static double epoch_seconds(std::chrono::system_clock::time_point t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    }
    bool on_;
    const char* name_;
    std::uint64_t n_;
    std::chrono::system_clock::time_point entry_{};
    std::chrono::steady_clock::time_point last_{};
    const char* names_[kPhases] = {};
    double seconds_[kPhases] = {};
    int count_ = 0;
};

}  // namespace spectrum

#endif
