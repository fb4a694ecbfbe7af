// How the stand-in host ends a call with an error: a private exception that
// unwinds through the plug-in and is caught by the host call.
#ifndef STANDIN_RAISE_H
#define STANDIN_RAISE_H

#include "mex.h"

#include <string>

namespace standin {

struct HostError {
    std::string identifier;
    std::string message;
};

[[noreturn]] STANDIN_API void raise(const std::string& identifier, const std::string& message);

// Collects what plug-ins print (see takePrinted).
STANDIN_API void printed(const std::string& text);

// libut's utIsInterruptPending: counts the look and answers as the
// simulation (interruptAfterPolls) says; false outside a call.
STANDIN_API bool lookAtInterrupt();

}  // namespace standin

#endif
