// The fuzz target: each input is one call of the plug-in through the stand-in
// host, followed by the checks every call must pass. A failed check prints
// the call and aborts, which libFuzzer reports as a crash with the input.
//
// The plug-in is loaded from its stand-in build (dlopen, as the gateway tests
// do), so what is fuzzed is the shipped shared object with its own link map,
// and the host call is the tested one: exactly max(nlhs, 1) slots, every way
// out caught, arrays and blocks accounted for.
#include "decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef FUZZ_PLUGIN_PATH
#  error "FUZZ_PLUGIN_PATH names the plug-in to fuzz"
#endif

namespace {

const standin::Plugin* plugin = nullptr;
bool trace = false;  // FUZZ_TRACE=1: print each call and how it ended

void printCall(const fuzz::Call& call) {
    std::fprintf(stderr, "call: nlhs = %d\n", call.nlhs);
    for (std::size_t i = 0; i < call.inputs.size(); ++i)
        std::fprintf(stderr, "  in %zu: %s\n", i + 1, fuzz::describe(call.inputs[i].get()).c_str());
}

void printResult(const standin::CallResult& r) {
    if (!r.ok()) std::fprintf(stderr, "  error [%s] %s\n", r.identifier.c_str(), r.message.c_str());
    for (std::size_t i = 0; i < r.outputs.size(); ++i)
        std::fprintf(stderr, "  out %zu: %s\n", i + 1, fuzz::describe(r.outputs[i].get()).c_str());
}

[[noreturn]] void fail(const fuzz::Call& call, const std::string& what) {
    std::fprintf(stderr, "\n==fuzz== %s: %s\n==fuzz== call: nlhs = %d, %zu input(s)\n",
                 fuzz::profile().name, what.c_str(), call.nlhs, call.inputs.size());
    for (std::size_t i = 0; i < call.inputs.size(); ++i)
        std::fprintf(stderr, "==fuzz==   input %zu: %s\n", i + 1, fuzz::describe(call.inputs[i].get()).c_str());
    std::abort();
}

// FNV-1a over everything an input holds: a plug-in must not write into it.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(T v) {
        add(&v, sizeof v);
    }
};

void digest(const mxArray* a, Digest& d) {
    if (!a) {
        d.value(0);
        return;
    }
    d.value(mxGetClassID(a));
    const mwSize nd = mxGetNumberOfDimensions(a);
    d.add(mxGetDimensions(a), nd * sizeof(mwSize));
    if (mxIsStruct(a)) {
        const int fields = mxGetNumberOfFields(a);
        for (std::size_t e = 0; e < mxGetNumberOfElements(a); ++e)
            for (int f = 0; f < fields; ++f) digest(mxGetField(a, e, mxGetFieldNameByNumber(a, f)), d);
        return;
    }
    const std::size_t count = mxIsSparse(a) ? mxGetNzmax(a) : mxGetNumberOfElements(a);
    d.add(mxGetData(a), count * mxGetElementSize(a));
    if (mxGetImagData(a)) d.add(mxGetImagData(a), count * mxGetElementSize(a));
    if (mxIsSparse(a)) {
        d.add(mxGetIr(a), count * sizeof(mwIndex));
        d.add(mxGetJc(a), (mxGetN(a) + 1) * sizeof(mwIndex));
    }
}

std::uint64_t digest(const mxArray* a) {
    Digest d;
    digest(a, d);
    return d.h;
}

// A sparse output must be valid compressed columns: Jc starts at 0, never
// decreases and ends within the room; rows lie inside and ascend per column.
std::string malformed(const mxArray* a) {
    if (!mxIsSparse(a)) return "";
    const mwSize m = mxGetM(a), n = mxGetN(a);
    const mwIndex* jc = mxGetJc(a);
    const mwIndex* ir = mxGetIr(a);
    if (jc[0] != 0) return "column pointer 0 is " + std::to_string(jc[0]);
    for (mwSize j = 0; j < n; ++j)
        if (jc[j + 1] < jc[j]) return "column pointers decrease at column " + std::to_string(j);
    if (jc[n] > mxGetNzmax(a))
        return std::to_string(jc[n]) + " stored entries in room for " + std::to_string(mxGetNzmax(a));
    for (mwSize j = 0; j < n; ++j)
        for (mwIndex k = jc[j]; k < jc[j + 1]; ++k) {
            if (ir[k] >= m) return "row index " + std::to_string(ir[k]) + " outside " + std::to_string(m) + " rows";
            if (k > jc[j] && ir[k] <= ir[k - 1])
                return "row indices not ascending in column " + std::to_string(j);
        }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One solver thread: calls stay deterministic and cheap.
    setenv("OPENBLAS_NUM_THREADS", "1", 1);
    plugin = new standin::Plugin(FUZZ_PLUGIN_PATH);  // kept loaded for the whole run
    standin::setAllocationLimit(fuzz::profile().allocationLimit);
    trace = std::getenv("FUZZ_TRACE") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Profile& p = fuzz::profile();
    const std::size_t arraysBefore = standin::liveArrays();
    const std::size_t blocksBefore = standin::liveBlocks();
    {
        fuzz::Call call = fuzz::decode(data, size, p);
        std::vector<const mxArray*> inputs;
        std::vector<std::uint64_t> before;
        for (const standin::Array& a : call.inputs) {
            inputs.push_back(a.get());
            before.push_back(digest(a.get()));
        }

        if (trace) printCall(call);  // before the call, which may not come back
        standin::CallResult r = plugin->call(call.nlhs, inputs);
        standin::takePrinted();
        if (trace) printResult(r);

        switch (r.outcome) {
            case standin::Outcome::returned: break;
            case standin::Outcome::hostError:
            case standin::Outcome::exception:
                if (r.message.empty()) fail(call, "an error without a message");
                break;
            case standin::Outcome::unknown: fail(call, "something other than a standard exception left the entry");
            case standin::Outcome::interrupted: fail(call, "interrupted, though no Ctrl-C was simulated");
        }
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (digest(inputs[i]) != before[i]) fail(call, "input " + std::to_string(i + 1) + " was written to");
        for (std::size_t i = 0; i < r.outputs.size(); ++i) {
            const mxArray* out = r.outputs[i].get();
            if (!out) continue;
            for (std::size_t j = 0; j < i; ++j)
                if (r.outputs[j].get() == out)
                    fail(call, "outputs " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " are one array");
            for (std::size_t j = 0; j < inputs.size(); ++j)
                if (inputs[j] == out)
                    fail(call, "output " + std::to_string(i + 1) + " is input " + std::to_string(j + 1));
            std::string why = malformed(out);
            if (!why.empty()) fail(call, "output " + std::to_string(i + 1) + ": " + why);
        }
        // After an error the host reclaims whatever the call held; a call
        // that returns leaves nothing but its outputs.
        if (r.ok() && r.strayArrays != 0)
            fail(call, std::to_string(r.strayArrays) + " array(s) left behind beyond the outputs");
        if (r.ok() && r.strayBlocks != 0)
            fail(call, std::to_string(r.strayBlocks) + " mxCalloc block(s) left behind");
    }
    // Inputs and outputs are gone: everything the call made must be too.
    if (standin::liveArrays() != arraysBefore || standin::liveBlocks() != blocksBefore) {
        std::fprintf(stderr, "==fuzz== %s: arrays or blocks outlive the call\n", p.name);
        std::abort();
    }
    return 0;
}
