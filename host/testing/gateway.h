// What every gateway test does through the stand-in host: load a plug-in by
// name, call it with owned arrays, and check a call that fails.
#ifndef TESTING_GATEWAY_H
#define TESTING_GATEWAY_H

#include "arrays.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_gateway {

using standin::CallResult;
using standin::Outcome;
using testing_arrays::Array;

// The stand-in build of a plug-in (build/mex/<name>.mexa64), loaded once
// per test program.
inline const standin::Plugin& plugin(const std::string& name) {
    static std::map<std::string, std::unique_ptr<standin::Plugin>> loaded;
    auto& p = loaded[name];
    if (!p) p = std::make_unique<standin::Plugin>(testing_arrays::pluginPath(name));
    return *p;
}

// The inputs of Plugin::call from owned arrays.
inline std::vector<const mxArray*> raw(const std::vector<Array>& in) {
    std::vector<const mxArray*> v;
    v.reserve(in.size());
    for (const Array& a : in) v.push_back(a.get());
    return v;
}
inline std::vector<const mxArray*> raw(const std::vector<const Array*>& in) {
    std::vector<const mxArray*> v;
    v.reserve(in.size());
    for (const Array* a : in) v.push_back(a->get());
    return v;
}

inline CallResult call(const std::string& name, int nlhs, const std::vector<Array>& in) {
    return plugin(name).call(nlhs, raw(in));
}
inline CallResult call(const std::string& name, int nlhs, const std::vector<const Array*>& in) {
    return plugin(name).call(nlhs, raw(in));
}

// A call that fails with this outcome, identifier ("" for mexErrMsgTxt) and
// message, and leaves nothing of itself behind: no output, no array, no
// allocator block, no exception left alive by an error that jumped out of a
// catch handler.
inline void expectFailure(const CallResult& r, Outcome outcome, const std::string& identifier,
                          const std::string& message) {
    EXPECT_EQ(r.outcome, outcome) << r.message;
    EXPECT_EQ(r.identifier, identifier);
    EXPECT_EQ(r.message, message);
    EXPECT_TRUE(r.outputs.empty());
    EXPECT_EQ(r.strayArrays, 0u);
    EXPECT_EQ(r.strayBlocks, 0u);
    EXPECT_FALSE(r.exceptionLeftAlive);
}

// A call the gateway refuses: a host error, and nothing left behind.
inline void expectRefused(const CallResult& r, const std::string& identifier, const std::string& message) {
    expectFailure(r, Outcome::hostError, identifier, message);
}

}  // namespace testing_gateway

#endif
