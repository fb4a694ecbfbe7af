// How the stand-in host ends a call with an error. Two modes, chosen per
// call (host.h, errorsLeaveByJump):
//   unwind  a private exception unwinds through the plug-in to the host's
//           call, running the destructors of the plug-in's frames (Octave's
//           way, the default);
//   jump    a longjmp to the host's call, running none of them (MATLAB's
//           way): what a gateway keeps in a standard container across a
//           host call that ends it is lost, and the host can see it.
// Inside the host's own operations an error always unwinds first (HostError),
// so that the host's own frames free what they hold; the exported operation
// then leaves the plug-in in the call's mode (operation below).
#ifndef STANDIN_RAISE_H
#define STANDIN_RAISE_H

#include "mex.h"

#include <string>

namespace standin {

struct HostError {
    std::string identifier;
    std::string message;
};

// Inside the host: throws HostError.
[[noreturn]] STANDIN_API void raise(const char* identifier, const char* message);

// The error that ends the current call, kept by the host until the call's
// result is made.
STANDIN_API void storeError(const char* identifier, const std::string& message);
// Leaves the plug-in with the stored error in the call's mode. Its callers
// hold nothing with a destructor: the jump skips their frames too.
[[noreturn]] STANDIN_API void leaveWithStoredError();

// Runs one exported host operation: a HostError raised inside it has
// unwound the host's frames when it is caught here, and the plug-in is then
// left in the call's mode, outside the handler (a jump must not leave a
// handler: the exception would never be freed).
template <class F>
auto operation(F f) -> decltype(f()) {
    try {
        return f();
    } catch (const HostError& e) {
        storeError(e.identifier.c_str(), e.message);
    }
    leaveWithStoredError();
}

// Collects what plug-ins print (see takePrinted).
STANDIN_API void printed(const std::string& text);

// libut's utIsInterruptPending: counts the look and answers as the
// simulation (interruptAfterPolls) says; false outside a call.
STANDIN_API bool lookAtInterrupt();

}  // namespace standin

#endif
