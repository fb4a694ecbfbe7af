// Shared helpers of the three eigen gateway tests: calls through the
// stand-in host and the checks every refused call must pass.
#ifndef SPECTRUM_TESTS_GATEWAY_SUPPORT_H
#define SPECTRUM_TESTS_GATEWAY_SUPPORT_H

#include "arrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gateway_support {

using standin::CallResult;
using testing_arrays::Array;

inline const standin::Plugin& plugin(const std::string& name) {
    static std::map<std::string, std::unique_ptr<standin::Plugin>> loaded;
    auto& p = loaded[name];
    if (!p) p = std::make_unique<standin::Plugin>(testing_arrays::pluginPath(name));
    return *p;
}

inline CallResult call(const std::string& name, int nlhs, const std::vector<const Array*>& in) {
    std::vector<const mxArray*> raw;
    raw.reserve(in.size());
    for (const Array* a : in) raw.push_back(a->get());
    return plugin(name).call(nlhs, raw);
}

// A refused call: the message through mexErrMsgTxt (no identifier), and
// nothing of the call left behind.
inline void expectRefused(const CallResult& r, const std::string& message) {
    EXPECT_EQ(r.outcome, standin::Outcome::hostError) << r.message;
    EXPECT_EQ(r.message, message);
    EXPECT_EQ(r.identifier, "");
    EXPECT_TRUE(r.outputs.empty());
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);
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
