// libmx of the stand-in host: how a call ends with an error, what plug-ins
// print, and the interrupt a plug-in looks at (raise.h).
#include "raise.h"

#include "account.h"

#include <csetjmp>

namespace standin {

[[noreturn]] void raise(const char* identifier, const char* message) { throw HostError{identifier, message}; }

void storeError(const char* identifier, const std::string& message) {
    libmx::Account& a = libmx::account();
    a.errorIdentifier = identifier;
    a.errorMessage = message;
}

[[noreturn]] void leaveWithStoredError() {
    libmx::Account& a = libmx::account();
#if !defined(_WIN32)
    // The host's call set the landing (plugin.cpp); nothing in this frame
    // has a destructor.
    if (a.landing) std::longjmp(*a.landing, 1);
#endif
    throw HostError{a.errorIdentifier, a.errorMessage};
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
