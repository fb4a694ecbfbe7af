// Declarations of the stand-in host's array interface (libmx) and call
// interface (libmex). Written for this toolbox from the documented behaviour
// of the MEX interface; the stand-in implements what the plug-ins and their
// tests use, with 64-bit unsigned sizes and indices throughout.
#ifndef STANDIN_MEX_H
#define STANDIN_MEX_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#  if defined(STANDIN_BUILDING_HOST)
#    define STANDIN_API __declspec(dllexport)
#  else
#    define STANDIN_API __declspec(dllimport)
#  endif
#else
#  define STANDIN_API __attribute__((visibility("default")))
#endif

// On Windows and macOS the 64-bit-index operations carry the suffix _730;
// on Linux they keep their plain names and the library gives them the symbol
// version "v7.3" instead (host/standin/libmx.map).
#if !defined(__linux__)
#  define mxCreateDoubleMatrix mxCreateDoubleMatrix_730
#  define mxCreateNumericMatrix mxCreateNumericMatrix_730
#  define mxCreateNumericArray mxCreateNumericArray_730
#  define mxCreateLogicalMatrix mxCreateLogicalMatrix_730
#  define mxCreateLogicalArray mxCreateLogicalArray_730
#  define mxCreateSparse mxCreateSparse_730
#  define mxCreateSparseLogicalMatrix mxCreateSparseLogicalMatrix_730
#  define mxCreateCharArray mxCreateCharArray_730
#  define mxCreateStructMatrix mxCreateStructMatrix_730
#  define mxGetIr mxGetIr_730
#  define mxGetJc mxGetJc_730
#  define mxGetNzmax mxGetNzmax_730
#  define mxGetField mxGetField_730
#  define mxSetField mxSetField_730
#  define mxGetNumberOfDimensions mxGetNumberOfDimensions_730
#  define mxGetDimensions mxGetDimensions_730
#endif

typedef std::uint64_t mwSize;
typedef std::uint64_t mwIndex;
typedef std::int64_t mwSignedIndex;
typedef bool mxLogical;
typedef char16_t mxChar;

typedef struct mxArray_tag mxArray;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

extern "C" {

// ---- libmx: inspection
STANDIN_API std::size_t mxGetM(const mxArray* a);
STANDIN_API std::size_t mxGetN(const mxArray* a);
STANDIN_API std::size_t mxGetNumberOfElements(const mxArray* a);
STANDIN_API mwSize mxGetNumberOfDimensions(const mxArray* a);
STANDIN_API const mwSize* mxGetDimensions(const mxArray* a);
STANDIN_API std::size_t mxGetElementSize(const mxArray* a);
STANDIN_API mxClassID mxGetClassID(const mxArray* a);
STANDIN_API bool mxIsSparse(const mxArray* a);
STANDIN_API bool mxIsDouble(const mxArray* a);
STANDIN_API bool mxIsSingle(const mxArray* a);
STANDIN_API bool mxIsLogical(const mxArray* a);
STANDIN_API bool mxIsChar(const mxArray* a);
STANDIN_API bool mxIsStruct(const mxArray* a);
STANDIN_API bool mxIsNumeric(const mxArray* a);
STANDIN_API bool mxIsComplex(const mxArray* a);
STANDIN_API bool mxIsScalar(const mxArray* a);
STANDIN_API bool mxIsEmpty(const mxArray* a);

// ---- libmx: data
// mxGetPr returns the raw data of any numeric, logical or char array, as the
// real host does: only for double arrays may it be read as doubles.
STANDIN_API double* mxGetPr(const mxArray* a);
STANDIN_API double* mxGetPi(const mxArray* a);  // null exactly when real
STANDIN_API void* mxGetData(const mxArray* a);
STANDIN_API void* mxGetImagData(const mxArray* a);
STANDIN_API mxLogical* mxGetLogicals(const mxArray* a);  // null unless logical
STANDIN_API mxChar* mxGetChars(const mxArray* a);        // null unless char
STANDIN_API mwIndex* mxGetIr(const mxArray* a);
STANDIN_API mwIndex* mxGetJc(const mxArray* a);
STANDIN_API mwSize mxGetNzmax(const mxArray* a);
STANDIN_API double mxGetScalar(const mxArray* a);
STANDIN_API int mxGetNumberOfFields(const mxArray* a);
STANDIN_API const char* mxGetFieldNameByNumber(const mxArray* a, int n);
STANDIN_API mxArray* mxGetField(const mxArray* a, mwIndex index, const char* name);

// ---- libmx: creation (all storage zero-filled; a size that overflows or
// memory that cannot be had is a host error, which does not return)
STANDIN_API mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c);
STANDIN_API mxArray* mxCreateDoubleScalar(double v);
STANDIN_API mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c);
STANDIN_API mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity c);
STANDIN_API mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);
STANDIN_API mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims);
STANDIN_API mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c);
STANDIN_API mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax);
STANDIN_API mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);
STANDIN_API mxArray* mxCreateString(const char* text);
STANDIN_API mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names);
STANDIN_API void mxSetField(mxArray* a, mwIndex index, const char* name, mxArray* value);
STANDIN_API mxArray* mxDuplicateArray(const mxArray* a);
STANDIN_API void mxDestroyArray(mxArray* a);

// ---- libmx: the host allocator (zero-filled; reclaimed at the end of a call)
STANDIN_API void* mxCalloc(std::size_t count, std::size_t size);
STANDIN_API void* mxMalloc(std::size_t size);
STANDIN_API void mxFree(void* p);

// ---- libmex: errors end the call and never return
[[noreturn]] STANDIN_API void mexErrMsgTxt(const char* text);
[[noreturn]] STANDIN_API void mexErrMsgIdAndTxt(const char* id, const char* format, ...);
STANDIN_API void mexWarnMsgTxt(const char* text);
STANDIN_API int mexPrintf(const char* format, ...);

// ---- libut: the host's interrupt state, true once the user has asked the
// running call to stop (simulated: standin::interruptAfterPolls)
STANDIN_API bool utIsInterruptPending(void);

}  // extern "C"

#endif
