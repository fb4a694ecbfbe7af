// Outputs of more than 2^31 elements, filled through a small block of memory
// mapped over and over in one long address range: after a sequential fill,
// the block holds the elements of the last window, so a column offset that
// wrapped at 2^31 would show there (or fault outside the range).
#include "CIdxComb.h"
#include "CombWithRep.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#  include <sys/mman.h>
#  include <unistd.h>
#elif defined(_WIN32)
#  ifndef NOMINMAX  // mingw-w64's C++ library defines it
#    define NOMINMAX
#  endif
#  include <windows.h>
#endif

#include <cstdint>
#include <cstring>

namespace {

using namespace combinations;

#if defined(__linux__) || defined(_WIN32)

#if defined(__linux__)

class RepeatedWindow {
public:
    RepeatedWindow(std::size_t windowBytes, std::size_t windows) : bytes_(windowBytes), total_(windowBytes * windows) {
        fd_ = memfd_create("combinations-window", 0);
        if (fd_ < 0 || ftruncate(fd_, bytes_) != 0) return;
        void* base = mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<char*>(base);
        for (std::size_t w = 0; w < windows; ++w)
            if (mmap(base_ + w * bytes_, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd_, 0) == MAP_FAILED)
                return;
        ready_ = true;
    }
    ~RepeatedWindow() {
        if (base_) munmap(base_, total_);
        if (fd_ >= 0) close(fd_);
    }
    RepeatedWindow(const RepeatedWindow&) = delete;
    RepeatedWindow& operator=(const RepeatedWindow&) = delete;
    bool ready() const { return ready_; }
    double* data() const { return reinterpret_cast<double*>(base_); }

private:
    std::size_t bytes_, total_;
    int fd_ = -1;
    char* base_ = nullptr;
    bool ready_ = false;
};

#else

// Windows: one section of windowBytes mapped at consecutive addresses of a
// range found free by reserving and releasing it (windowBytes is a multiple
// of the 64 KiB allocation granularity).
class RepeatedWindow {
public:
    RepeatedWindow(std::size_t windowBytes, std::size_t windows) : bytes_(windowBytes), total_(windowBytes * windows) {
        section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(bytes_), nullptr);
        if (!section_) return;
        for (int attempt = 0; attempt < 4 && !ready_; ++attempt) {
            void* range = VirtualAlloc(nullptr, total_, MEM_RESERVE, PAGE_NOACCESS);
            if (!range) return;
            VirtualFree(range, 0, MEM_RELEASE);
            base_ = static_cast<char*>(range);
            for (mapped_ = 0; mapped_ < windows; ++mapped_)
                if (!MapViewOfFileEx(section_, FILE_MAP_WRITE, 0, 0, bytes_, base_ + mapped_ * bytes_)) break;
            ready_ = mapped_ == windows;
            if (!ready_) unmap();  // another mapping took part of the range: try again
        }
    }
    ~RepeatedWindow() {
        unmap();
        if (section_) CloseHandle(section_);
    }
    bool ready() const { return ready_; }
    double* data() const { return reinterpret_cast<double*>(base_); }

private:
    void unmap() {
        for (std::size_t w = 0; w < mapped_; ++w) UnmapViewOfFile(base_ + w * bytes_);
        mapped_ = 0;
    }
    std::size_t bytes_, total_, mapped_ = 0;
    HANDLE section_ = nullptr;
    char* base_ = nullptr;
    bool ready_ = false;
};

#endif

// k = 1: element e is the value e, and 2^31 + 2^17 elements end with a whole
// 1 MiB window of values above 2^31.
constexpr std::size_t kWindow = std::size_t{1} << 17;  // elements
constexpr std::uint64_t kN = (std::uint64_t{1} << 31) + kWindow;

template <class Fill>
void expectLastWindow(Fill fill) {
    RepeatedWindow out(kWindow * sizeof(double), kN / kWindow);
    if (!out.ready()) GTEST_SKIP() << "cannot map the repeated window";
    std::memset(out.data(), 0xff, kWindow * sizeof(double));
    fill(out.data());
    std::size_t wrong = 0;
    for (std::size_t j = 0; j < kWindow; ++j)
        if (out.data()[j] != static_cast<double>(kN - kWindow + j)) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

TEST(CombinationsLargeOutput, SubsetsFillPastTwoToThe31Elements) {
    expectLastWindow([](double* out) { fillSubsets(static_cast<unsigned>(kN), 1, kN, out); });
}

TEST(CombinationsLargeOutput, MultisetsFillPastTwoToThe31Elements) {
    expectLastWindow([](double* out) { fillMultisets(static_cast<unsigned>(kN), 1, kN, out); });
}

#endif

}  // namespace
