// Shared helpers of the three eigen gateway tests: calls through the
// stand-in host and the checks every refused call must pass.
#ifndef SPECTRUM_TESTS_GATEWAY_SUPPORT_H
#define SPECTRUM_TESTS_GATEWAY_SUPPORT_H

#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gateway_support {

using standin::CallResult;
using testing_arrays::Array;
using testing_gateway::call;
using testing_gateway::plugin;

// A refused call: the message through mexErrMsgTxt (no identifier), and
// nothing of the call left behind.
inline void expectRefused(const CallResult& r, const std::string& message) {
    testing_gateway::expectRefused(r, "", message);
}

// The bytes of an array's real data, to show an input is unchanged
// (NaN included) or two outputs are identical.
inline std::vector<unsigned char> bytes(const mxArray* a) {
    const auto* p = reinterpret_cast<const unsigned char*>(mxGetPr(a));
    return std::vector<unsigned char>(p, p + mxGetNumberOfElements(a) * sizeof(double));
}

inline void expectFullDouble(const mxArray* a, mwSize m, mwSize n) {
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(mxIsDouble(a) && !mxIsSparse(a) && !mxIsComplex(a));
    EXPECT_EQ(mxGetM(a), m);
    EXPECT_EQ(mxGetN(a), n);
}

// Sets an environment variable for the scope (unsets it for nullptr).
class Env {
public:
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        set(name, value);
    }
    ~Env() { set(name_, had_ ? old_.c_str() : nullptr); }

private:
    static void set(const char* name, const char* value) {
#if defined(_WIN32)
        _putenv_s(name, value ? value : "");  // an empty value removes it
#else
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
#endif
    }

    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace gateway_support

#endif
