// The threads of this process, for the thread tests (Linux: the entries of
// /proc/self/task).
#ifndef SPECTRUM_TESTS_THREAD_COUNT_H
#define SPECTRUM_TESTS_THREAD_COUNT_H

#include <dirent.h>

#include <chrono>
#include <thread>

namespace thread_count {

inline int threads_now() {
    DIR* d = opendir("/proc/self/task");
    if (!d) return 0;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

// The threads of the process once those that have ended are gone from /proc:
// a joined thread's entry can outlive the join by a moment (the kernel wakes
// the joiner before it removes the task), long enough under load to be
// counted as a thread still running, or by the next sampler.
inline int threads_settled(int expected) {
    int n = threads_now();
    for (int i = 0; i < 200 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = threads_now();
    }
    return n;
}

}  // namespace thread_count

#endif
