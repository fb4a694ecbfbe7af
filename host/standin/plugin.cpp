// libmx of the stand-in host: the host loads a plug-in and calls its entry
// (host.h's Plugin), accounting for what the call leaves behind.
#include "host.h"

#include "account.h"
#include "raise.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace standin {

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
    const std::size_t nslots = static_cast<std::size_t>(std::max(nlhs, 1));
    // Exactly sized heap arrays: an access past either end is a sanitizer report.
    std::unique_ptr<mxArray*[]> slots(new mxArray*[nslots]());
    std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[inputs.size()]);
    std::copy(inputs.begin(), inputs.end(), prhs.get());

    CallResult r;
    acc.inCall = true;
    acc.callArrays.clear();
    acc.callBlocks.clear();
    libmx::Interrupt& interrupt = libmx::interruptState();
    interrupt.polls = 0;
    interrupt.pending = false;
    try {
        entry_(nlhs, slots.get(), static_cast<int>(inputs.size()), prhs.get());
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
    acc.inCall = false;
    // The host takes a pending interrupt now: a call that gave up on it is
    // an interrupted call.
    r.polls = interrupt.polls;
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
    return r;
}

}  // namespace standin
