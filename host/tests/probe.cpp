// A plug-in that exercises the host: what it does is chosen by its first input.
#include "mexapi.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

void act(int action, int nlhs, mxArray* plhs[], int nrhs) {
    switch (action) {
        case 0:  // fill every slot the host provides
            for (int i = 0; i < (nlhs > 0 ? nlhs : 1); ++i) {
                plhs[i] = mxCreateDoubleMatrix(1, 1, mxREAL);
                *mxGetPr(plhs[i]) = i;
            }
            return;
        case 1:
            plhs[0] = mxCreateDoubleMatrix(2, 2, mxREAL);
            mxCalloc(10, 8);
            mexErrMsgTxt("probe failed");
            return;  // not reached: Octave does not declare it noreturn
        case 2:
            mexErrMsgIdAndTxt("probe:withId", "value %d", 7);
            return;
        case 3:
            plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
            throw std::overflow_error("overflow in probe");
        case 4:  // leaves a temporary array and a block behind
            mxCreateDoubleMatrix(3, 3, mxREAL);
            mxCalloc(4, 4);
            plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
            return;
        case 5:  // a size whose byte count overflows
            plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(1) << 62, 4, mxREAL);
            return;
        case 6:  // more than the host can give
            plhs[0] = mxCreateDoubleMatrix(1000000, 1000000, mxREAL);
            return;
        case 7: {  // reports the call it was given
            plhs[0] = mxCreateDoubleMatrix(1, 2, mxREAL);
            mxGetPr(plhs[0])[0] = nlhs;
            mxGetPr(plhs[0])[1] = nrhs;
            return;
        }
        case 8:
            throw 42;
        default: {  // frees what it took, as a well-behaved gateway does
            void* p = mxCalloc(8, 8);
            mxFree(p);
            plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
            return;
        }
    }
}

// A host error about an exception the probe caught, raised from inside the
// handler (action 20) or after it has ended (21). With errors that leave by
// jump, the first never ends the handler, and the exception stays alive.
void errorAboutCaught(bool insideHandler) {
    bool caught = false;
    try {
        throw std::runtime_error("caught by the probe");
    } catch (const std::runtime_error&) {
        if (insideHandler) mexErrMsgTxt("raised in the handler");
        caught = true;
    }
    if (caught) mexErrMsgTxt("raised after the handler");
}

}  // namespace

// Actions 10 to 19 are actions 0 to 9 made while the probe holds nothing of
// its own, as a gateway keeps the host's rule; the others hold a container,
// which a host error that does not unwind loses.
void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const double code = nrhs > 0 ? mxGetScalar(prhs[0]) : 0.0;
    const int action = code >= 0.0 && code < 100.0 ? static_cast<int>(code) : 99;
    if (action >= 10 && action < 20) {
        act(action - 10, nlhs, plhs, nrhs);
        return;
    }
    if (action == 20 || action == 21) {
        errorAboutCaught(action == 20);
        return;
    }
    std::vector<double> scratch(16, 1.0);  // must be released however the call ends
    act(action, nlhs, plhs, nrhs);
}
