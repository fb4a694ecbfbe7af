// Shared helpers of the three eigen gateway tests: calls through the
// stand-in host and the checks every refused call must pass.
#ifndef SPECTRUM_TESTS_GATEWAY_SUPPORT_H
#define SPECTRUM_TESTS_GATEWAY_SUPPORT_H

#include "arrays.h"
#include "gateway.h"

#include <gtest/gtest.h>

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

}  // namespace gateway_support

#endif
