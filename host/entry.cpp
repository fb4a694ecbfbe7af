// The exported entry of every plug-in. The gateway's own code is mexGateway;
// what each host needs around it lives here, once.
#include "mexapi.h"

#if defined(MEXAPI_HOST_OCTAVE)
#  include <octave/quit.h>
#  include <exception>
#endif

#if defined(_WIN32)
#  define MEXAPI_EXPORT __declspec(dllexport)
#else
#  define MEXAPI_EXPORT __attribute__((visibility("default")))
#endif

extern "C" MEXAPI_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                          const mxArray* prhs[]) {
#if defined(MEXAPI_HOST_OCTAVE)
    // Octave 7 ends its whole process when a C++ exception leaves the entry.
    // Octave's own errors (mexErrMsgTxt) travel as execution_exception and
    // must pass unchanged; any other standard exception becomes an error.
    try {
        mexGateway(nlhs, plhs, nrhs, prhs);
    } catch (const octave::execution_exception&) {
        throw;
    } catch (const octave::interrupt_exception&) {
        throw;
    } catch (const octave::exit_exception&) {
        throw;
    } catch (const std::exception& e) {
        mexErrMsgIdAndTxt("mexapi:exception", "%s", e.what());
    }
#else
    // A standard exception passes to the host, which ends the call and
    // reports its what() text.
    mexGateway(nlhs, plhs, nrhs, prhs);
#endif
}

#if !defined(__linux__) && defined(MEXAPI_HOST_STANDIN)
// Windows and macOS hosts read the release and array-API version from this
// export; Linux hosts read the symbol version "MEX" of mexFunction instead.
// MATLAB's own mex command links its definition into every plug-in, so only
// the stand-in build defines it here.
extern "C" MEXAPI_EXPORT void mexfilerequiredapiversion(unsigned int* release,
                                                        unsigned int* api) {
#  if defined(_WIN32)
    *release = 0x2018a;
#  else
    *release = 0x2016b;
#  endif
    *api = 0x07300000;
}
#endif
