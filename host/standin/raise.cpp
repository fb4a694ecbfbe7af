// libmx of the stand-in host: how a call ends with an error, what plug-ins
// print, and the interrupt a plug-in looks at (raise.h).
#include "raise.h"

#include "account.h"

namespace standin {

[[noreturn]] void raise(const std::string& identifier, const std::string& message) {
    throw HostError{identifier, message};
}

void printed(const std::string& text) { libmx::account().printed += text; }

bool lookAtInterrupt() {
    libmx::Interrupt& i = libmx::interruptState();
    if (!libmx::account().inCall) return false;
    ++i.polls;
    if (i.after != 0 && i.polls >= i.after) i.pending = true;
    return i.pending;
}

}  // namespace standin
