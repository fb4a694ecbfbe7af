// The stand-in host's call interface: load a plug-in by file name, call its
// entry as the host does, and account for every array and allocator block,
// so that tests can see leaks, errors and exceptions.
#ifndef STANDIN_HOST_H
#define STANDIN_HOST_H

#include "mex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct ArrayDeleter {
    void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

enum class Outcome {
    returned,     // the entry returned; outputs hold the filled slots
    hostError,    // mexErrMsgTxt / mexErrMsgIdAndTxt or a host failure (memory, size)
    exception,    // a standard exception left the entry; message is its what()
    interrupted,  // the host's interrupt was pending when the call ended with an error
    unknown       // something else was thrown
};

struct CallResult {
    Outcome outcome = Outcome::returned;
    std::string identifier;       // host errors only; empty for mexErrMsgTxt
    std::string message;          // host errors and exceptions
    std::vector<Array> outputs;   // exactly max(nlhs, 1) slots; empty after an error
    std::size_t strayArrays = 0;  // arrays created in the call, neither in a slot nor destroyed
    std::size_t strayBlocks = 0;  // mxCalloc/mxMalloc blocks still held when the call ended
    std::size_t polls = 0;        // times the call asked utIsInterruptPending
    std::size_t peakBytes = 0;    // the most bytes of array data and mxCalloc blocks it held at once
    // The call's error left by jump from inside a catch handler: the
    // exception that handler caught is never destroyed (its memory is lost,
    // and it stays the thread's current exception). Only errors that leave
    // by jump can do this; an error raised after the handler cannot.
    bool exceptionLeftAlive = false;

    bool ok() const { return outcome == Outcome::returned; }
    const mxArray* out(std::size_t i) const { return i < outputs.size() ? outputs[i].get() : nullptr; }
};

// A plug-in loaded with dlopen (LoadLibrary on Windows) by file name.
class STANDIN_API Plugin {
public:
    explicit Plugin(const std::string& path);  // throws std::runtime_error if it cannot load
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Calls mexFunction(nlhs, slots, nrhs, inputs) with exactly max(nlhs, 1)
    // zeroed slots and exactly inputs.size() inputs, each in its own heap
    // allocation so that an access past either end is caught by the sanitizers.
    // After an error every output and every block of the call is reclaimed.
    CallResult call(int nlhs, const std::vector<const mxArray*>& inputs) const;

private:
    void* handle_;
    void (*entry_)(int, mxArray**, int, const mxArray**);
};

// How the host's errors (mexErrMsgTxt, mexErrMsgIdAndTxt, a failed creation
// or allocation) leave the plug-in: false (the default), by unwinding, as in
// Octave; true, by a longjmp to the host's call that runs no destructor of
// the plug-in's frames, as MATLAB's errors leave a MEX function. A gateway
// that keeps a standard container alive across such a host call loses it
// there: in the sanitizer build the call then ends the process with
// LeakSanitizer's report. Set per call through the environment variable
// STANDIN_HOST_ERRORS ("jump"), read by the stand-in only; not on Windows.
STANDIN_API bool errorsLeaveByJump();
STANDIN_API void errorsLeaveByJump(bool jump);

// Accounting, over the whole process.
STANDIN_API std::size_t liveArrays();
STANDIN_API std::size_t liveBlocks();

// Makes the n-th allocation from now (1 = the next one; arrays and allocator
// blocks alike) fail as if memory were exhausted; 0 switches this off.
STANDIN_API void failAllocation(std::size_t n);

// Largest total of bytes one array or block may take; beyond it creation is
// a host error ("Out of memory."). Defaults to the machine's physical memory.
STANDIN_API void setAllocationLimit(std::size_t bytes);
STANDIN_API std::size_t allocationLimit();

// The memory the plug-ins' memory guard (host/memory_guard.h) sees as
// available, in bytes, in place of the machine's reading, until
// useMachineMemory(). Nothing is allocated to simulate it. The figure goes
// through the process environment (STANDIN_AVAILABLE_MEMORY), so that the
// plug-ins import nothing a real host lacks.
STANDIN_API void setAvailableMemory(std::uint64_t bytes);
STANDIN_API void useMachineMemory();

// Text printed by mexPrintf and mexWarnMsgTxt since the last call of this.
STANDIN_API std::string takePrinted();

// A simulated Ctrl-C: in the next call, the n-th look at the host's interrupt
// (1 = the first) and every later one report it pending. The host takes the
// interrupt when the call ends: a call that then ends with an error is
// Outcome::interrupted. Each call ends the simulation; 0 switches it off.
STANDIN_API void interruptAfterPolls(std::size_t n);

}  // namespace standin

#endif
