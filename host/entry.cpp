// The exported entry of every plug-in. The gateway's own code is mexGateway;
// what each host needs around it lives here, once.
#include "interrupt.h"
#include "mexapi.h"

#if defined(MEXAPI_HOST_OCTAVE)
#  include <octave/quit.h>
#  include <exception>
#endif

#if defined(MEXAPI_HOST_MATLAB)
// MATLAB's interrupt state (libut, linked with -lut). Widely used, though not
// in MATLAB's published headers, hence declared here.
extern "C" bool utIsInterruptPending(void);
#endif

namespace {

// The host's answer to "has the user asked this call to stop?", for the
// kernels' long loops (interrupt.h).
bool hostInterruptPending() {
#if defined(MEXAPI_HOST_OCTAVE)
    // Octave's own check: after Ctrl-C it throws octave::interrupt_exception,
    // which leaves the call the way Octave's own functions leave.
    octave_quit();
    return false;
#else
    // MATLAB and the stand-in host: the pending flag stays set, so the host
    // ends the statement as interrupted once the call has raised its error.
    return utIsInterruptPending();
#endif
}

}  // namespace

#if defined(_WIN32)
#  define MEXAPI_EXPORT __declspec(dllexport)
#else
#  define MEXAPI_EXPORT __attribute__((visibility("default")))
#endif

extern "C" MEXAPI_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
#if defined(MEXAPI_HOST_OCTAVE)
    // Octave 7 ends its whole process when a C++ exception leaves the entry.
    // Octave's own errors (mexErrMsgTxt) travel as execution_exception and
    // must pass unchanged; any other standard exception becomes an error.
    interrupt::host_check = &hostInterruptPending;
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
    // reports its what() text. A kernel that saw the host's interrupt has
    // freed what it held on its way out; the call ends with an error, and
    // the host, whose interrupt is still pending, stops there.
    // The error is raised outside the handler: a host whose error functions
    // do not unwind as C++ exceptions must not leave a handler by them.
    interrupt::host_check = &hostInterruptPending;
    bool interrupted = false;
    try {
        mexGateway(nlhs, plhs, nrhs, prhs);
    } catch (const interrupt::interrupted&) {
        interrupted = true;
    }
    if (interrupted) mexErrMsgIdAndTxt("mexapi:interrupted", "Operation terminated by user.");
#endif
}

#if !defined(__linux__) && defined(MEXAPI_HOST_STANDIN)
// Windows and macOS hosts read the release and array-API version from this
// export; Linux hosts read the symbol version "MEX" of mexFunction instead.
// MATLAB's own mex command links its definition into every plug-in, so only
// the stand-in build defines it here.
extern "C" MEXAPI_EXPORT void mexfilerequiredapiversion(unsigned int* release, unsigned int* api) {
#  if defined(_WIN32)
    *release = 0x2018a;
#  else
    *release = 0x2016b;
#  endif
    *api = 0x07300000;
}
#endif

#if defined(MEXAPI_HOST_OCTAVE) && defined(MEXAPI_OCTAVE_MEX_SOVERSION)
// Octave 10 and later load a .mex file only if it carries the soname version
// of the liboctmex it was built against under this name (the build reads the
// number off the installed library; mkoctfile --mex defines the same symbol
// itself, so its builds leave this out). The name is the host's.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" MEXAPI_EXPORT const int __octave_mex_soversion__ = MEXAPI_OCTAVE_MEX_SOVERSION;
#endif
