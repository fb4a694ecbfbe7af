// A plug-in with the faults the table checks exist to catch: a 64-bit-index
// operation bound under its plain name, an export besides the entries, and no
// API-version record. The checks must refuse it.
#if defined(_WIN32)
#  define IMPORT extern "C" __declspec(dllimport)
#  define EXPORT extern "C" __declspec(dllexport)
#else
#  define IMPORT extern "C"
#  define EXPORT extern "C" __attribute__((visibility("default")))
#endif

IMPORT void* mxCreateDoubleMatrix(unsigned long long m, unsigned long long n, int complexity);

EXPORT void mexFunction(int, void** plhs, int, const void**) { plhs[0] = mxCreateDoubleMatrix(1, 1, 0); }

EXPORT int helper() { return 1; }
