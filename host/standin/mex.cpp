// libmex of the stand-in host: error reporting and printing.
#include "raise.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

extern "C" {

// Both store the error and leave: nothing with a destructor is alive in
// their frames when they do (the message is the host's by then).
void mexErrMsgTxt(const char* text) {
    standin::storeError("", text ? text : "");
    standin::leaveWithStoredError();
}

void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    standin::storeError(id ? id : "", format(fmt, args));
    va_end(args);
    standin::leaveWithStoredError();
}

void mexWarnMsgTxt(const char* text) { standin::printed(std::string("Warning: ") + text + "\n"); }

int mexPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    standin::printed(text);
    return static_cast<int>(text.size());
}

}  // extern "C"
