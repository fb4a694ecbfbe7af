// libmx of the stand-in host: the host loads a plug-in and calls its entry
// (host.h's Plugin), accounting for what the call leaves behind.
#include "host.h"

#include "account.h"
#include "raise.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

// AddressSanitizer's leak check, in g++'s and clang's sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
#  define STANDIN_LEAK_CHECK 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define STANDIN_LEAK_CHECK 1
#  endif
#endif
#if defined(STANDIN_LEAK_CHECK)
#  include <sanitizer/lsan_interface.h>
#endif

namespace standin {

namespace {

using Entry = void (*)(int, mxArray**, int, const mxArray**);

// The host's frame that a jumping error lands in: it calls the entry and
// holds nothing with a destructor. False when the call left by jump.
bool enterLanding(Entry entry, int nlhs, mxArray** slots, int nrhs, const mxArray** prhs,
                  std::jmp_buf& landing) {
    if (setjmp(landing) != 0) return false;
    entry(nlhs, slots, nrhs, prhs);
    return true;
}

// Overwrites the stack below the caller's frame, where the frames of a call
// that left by jump lay: a pointer left there to what the plug-in lost would
// otherwise look reachable to the leak check.
__attribute__((noinline)) void scrubAbandonedStack() {
    volatile unsigned char area[512 * 1024];
    for (std::size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

// After a call left by jump: what the plug-in held in the frames it left is
// lost. In the sanitizer build LeakSanitizer finds it now, and the process
// ends with its report; elsewhere only the host's own accounting
// (strayArrays, strayBlocks) sees what the call lost.
void checkLostMemory() {
    scrubAbandonedStack();
#if defined(STANDIN_LEAK_CHECK)
    if (__lsan_do_recoverable_leak_check() != 0) {
        std::fprintf(stderr,
                     "standin: the plug-in's error left memory behind that only its frames knew of "
                     "(a standard container alive across a host call that ended it; report above)\n");
        std::abort();
    }
#endif
}

}  // namespace

bool errorsLeaveByJump() {
    const char* mode = std::getenv("STANDIN_HOST_ERRORS");
    return mode && std::strcmp(mode, "jump") == 0;
}

void errorsLeaveByJump(bool jump) {
#if defined(_WIN32)
    _putenv(jump ? "STANDIN_HOST_ERRORS=jump" : "STANDIN_HOST_ERRORS=");
#else
    if (jump)
        setenv("STANDIN_HOST_ERRORS", "jump", 1);
    else
        unsetenv("STANDIN_HOST_ERRORS");
#endif
}

Plugin::Plugin(const std::string& path) : handle_(nullptr), entry_(nullptr) {
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) throw std::runtime_error("cannot load " + path);
    // Through void(*)(): GetProcAddress's generic function type.
    entry_ = reinterpret_cast<decltype(entry_)>(
        reinterpret_cast<void (*)()>(GetProcAddress(h, "mexFunction")));
#else
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    entry_ = reinterpret_cast<decltype(entry_)>(dlsym(h, "mexFunction"));
#endif
    handle_ = h;
    if (!entry_) throw std::runtime_error(path + " has no mexFunction");
}

Plugin::~Plugin() {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

CallResult Plugin::call(int nlhs, const std::vector<const mxArray*>& inputs) const {
    libmx::Account& acc = libmx::account();
    if (acc.inCall) throw std::logic_error("a plug-in call is already running");
    const bool jump = errorsLeaveByJump();
#if defined(_WIN32)
    // Windows' longjmp unwinds C++ frames itself: it cannot model MATLAB's.
    if (jump) throw std::logic_error("STANDIN_HOST_ERRORS=jump is modelled on Linux and macOS only");
#endif
    const std::size_t nslots = static_cast<std::size_t>(std::max(nlhs, 1));
    // Exactly sized heap arrays: an access past either end is a sanitizer report.
    std::unique_ptr<mxArray*[]> slots(new mxArray*[nslots]());
    std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[inputs.size()]);
    std::copy(inputs.begin(), inputs.end(), prhs.get());

    CallResult r;
    acc.inCall = true;
    acc.callArrays.clear();
    acc.callBlocks.clear();
    acc.callStorage.clear();
    acc.callBytes = acc.callPeak = 0;
    libmx::Interrupt& interrupt = libmx::interruptState();
    interrupt.polls = 0;
    interrupt.pending = false;
    std::jmp_buf landing;
    bool jumped = false;
    // The exception the host's caller is handling, if any: a call that ends
    // with another one current left a handler by jump.
    const std::exception_ptr handling = std::current_exception();
    try {
        if (jump) {
            acc.landing = &landing;
            jumped = !enterLanding(entry_, nlhs, slots.get(), static_cast<int>(inputs.size()), prhs.get(),
                                   landing);
            acc.landing = nullptr;
        } else {
            entry_(nlhs, slots.get(), static_cast<int>(inputs.size()), prhs.get());
        }
    } catch (const HostError& e) {
        r.outcome = Outcome::hostError;
        r.identifier = e.identifier;
        r.message = e.message;
    } catch (const std::exception& e) {
        r.outcome = Outcome::exception;
        r.message = e.what();
    } catch (...) {
        r.outcome = Outcome::unknown;
        r.message = "unknown exception";
    }
    acc.landing = nullptr;
    if (jumped) {
        r.outcome = Outcome::hostError;
        r.identifier = acc.errorIdentifier;
        r.message = acc.errorMessage;
        // A jump out of a catch handler skips the end of the handler, which
        // is what destroys the caught exception: it stays on the thread's
        // stack of caught exceptions, reachable from there (so no leak check
        // reports it) and never freed.
        r.exceptionLeftAlive = std::current_exception() != handling;
    }
    acc.inCall = false;
    // The host takes a pending interrupt now: a call that gave up on it is
    // an interrupted call.
    r.polls = interrupt.polls;
    r.peakBytes = acc.callPeak;
    if (interrupt.pending && !r.ok()) r.outcome = Outcome::interrupted;
    interrupt = libmx::Interrupt{};

    for (std::size_t i = 0; i < nslots; ++i) acc.callArrays.erase(slots[i]);
    r.strayArrays = acc.callArrays.size();
    r.strayBlocks = acc.callBlocks.size();
    // What the call still holds beyond its outputs goes back to the host;
    // after an error that includes every output.
    for (std::size_t i = 0; i < nslots; ++i) {
        if (r.ok())
            r.outputs.emplace_back(slots[i]);
        else if (slots[i] && acc.arrays.count(slots[i]))
            acc.callArrays.insert(slots[i]);
    }
    std::vector<const mxArray*> stray(acc.callArrays.begin(), acc.callArrays.end());
    for (const mxArray* a : stray)
        if (acc.arrays.count(a)) mxDestroyArray(const_cast<mxArray*>(a));
    std::vector<void*> blocks(acc.callBlocks.begin(), acc.callBlocks.end());
    for (void* p : blocks) mxFree(p);
    acc.callArrays.clear();
    acc.callBlocks.clear();
    acc.callStorage.clear();
    if (jumped) checkLostMemory();
    return r;
}

}  // namespace standin
