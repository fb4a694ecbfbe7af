// Builders for every kind of input a user can pass, and readers for outputs,
// for gateway tests through the stand-in host.
#ifndef TESTING_ARRAYS_H
#define TESTING_ARRAYS_H

#include "standin/host.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testing_arrays {

using standin::Array;

#ifndef STANDIN_PLUGIN_SUFFIX
#  define STANDIN_PLUGIN_SUFFIX ".mexa64"  // the Linux plug-ins; the Windows test build gives .mexw64
#endif
#ifndef STANDIN_PLUGIN_DIR
#  define STANDIN_PLUGIN_DIR "."
#endif

// Path of a stand-in build of a plug-in, e.g. pluginPath("flowPartition").
// STANDIN_PLUGIN_DIR in the environment, where set, names another folder:
// the release check runs the Windows tests on the unpacked archive's files.
// (Windows looks for a relative path in the program's own folder first, so
// that folder is given whole.)
inline std::string pluginPath(const std::string& name) {
    const char* dir = std::getenv("STANDIN_PLUGIN_DIR");
    return std::string(dir && *dir ? dir : STANDIN_PLUGIN_DIR) + "/" + name + STANDIN_PLUGIN_SUFFIX;
}

// m-by-n real double, values in column-major order (missing ones stay 0).
inline Array full(mwSize m, mwSize n, std::initializer_list<double> values = {}) {
    Array a(mxCreateDoubleMatrix(m, n, mxREAL));
    std::copy(values.begin(), values.end(), mxGetPr(a.get()));
    return a;
}
inline Array full(mwSize m, mwSize n, const std::vector<double>& values) {
    Array a(mxCreateDoubleMatrix(m, n, mxREAL));
    std::copy(values.begin(), values.end(), mxGetPr(a.get()));
    return a;
}
inline Array column(const std::vector<double>& values) { return full(values.size(), 1, values); }
inline Array row(const std::vector<double>& values) { return full(1, values.size(), values); }
inline Array scalar(double v) { return Array(mxCreateDoubleScalar(v)); }
inline Array empty(mwSize m = 0, mwSize n = 0) { return full(m, n); }

inline Array complexFull(mwSize m, mwSize n, const std::vector<double>& re, const std::vector<double>& im) {
    Array a(mxCreateDoubleMatrix(m, n, mxCOMPLEX));
    std::copy(re.begin(), re.end(), mxGetPr(a.get()));
    std::copy(im.begin(), im.end(), mxGetPi(a.get()));
    return a;
}

// N-D double array.
inline Array ndArray(std::vector<mwSize> dims, const std::vector<double>& values = {},
                     mxClassID cls = mxDOUBLE_CLASS) {
    Array a(mxCreateNumericArray(dims.size(), dims.data(), cls, mxREAL));
    if (cls == mxDOUBLE_CLASS) std::copy(values.begin(), values.end(), mxGetPr(a.get()));
    return a;
}

// m-by-n array of a numeric class, values converted to the element type.
template <class T>
Array numeric(mxClassID cls, mwSize m, mwSize n, const std::vector<T>& values) {
    Array a(mxCreateNumericMatrix(m, n, cls, mxREAL));
    std::memcpy(mxGetData(a.get()), values.data(),
                std::min<std::size_t>(values.size() * sizeof(T), m * n * mxGetElementSize(a.get())));
    return a;
}
inline Array single(mwSize m, mwSize n, const std::vector<float>& v) {
    return numeric(mxSINGLE_CLASS, m, n, v);
}
inline Array int32(mwSize m, mwSize n, const std::vector<std::int32_t>& v) {
    return numeric(mxINT32_CLASS, m, n, v);
}
inline Array uint8(mwSize m, mwSize n, const std::vector<std::uint8_t>& v) {
    return numeric(mxUINT8_CLASS, m, n, v);
}

inline Array logical(mwSize m, mwSize n, const std::vector<bool>& values = {}) {
    Array a(mxCreateLogicalMatrix(m, n));
    for (std::size_t i = 0; i < values.size(); ++i) mxGetLogicals(a.get())[i] = values[i];
    return a;
}

inline Array str(const char* text) { return Array(mxCreateString(text)); }

// One stored entry of a sparse matrix, 0-based.
struct Entry {
    mwIndex row, col;
    double value;
};

// Sparse m-by-n double from entries in any order; every entry is stored, a
// zero value included (a stored zero). Duplicates are kept as given.
inline Array sparse(mwSize m, mwSize n, std::vector<Entry> entries, bool isComplex = false) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.col, a.row) < std::tie(b.col, b.row);
    });
    Array a(mxCreateSparse(m, n, entries.size(), isComplex ? mxCOMPLEX : mxREAL));
    mwIndex* jc = mxGetJc(a.get());
    mwIndex* ir = mxGetIr(a.get());
    double* pr = mxGetPr(a.get());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        ir[k] = entries[k].row;
        pr[k] = entries[k].value;
        ++jc[entries[k].col + 1];
    }
    for (mwSize j = 0; j < n; ++j) jc[j + 1] += jc[j];
    return a;
}

// Sparse logical m-by-n with true at the given positions.
inline Array sparseLogical(mwSize m, mwSize n, std::vector<std::pair<mwIndex, mwIndex>> at) {
    std::sort(at.begin(), at.end(),
              [](auto& a, auto& b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
    Array a(mxCreateSparseLogicalMatrix(m, n, at.size()));
    mwIndex* jc = mxGetJc(a.get());
    mwIndex* ir = mxGetIr(a.get());
    for (std::size_t k = 0; k < at.size(); ++k) {
        ir[k] = at[k].first;
        mxGetLogicals(a.get())[k] = true;
        ++jc[at[k].second + 1];
    }
    for (mwSize j = 0; j < n; ++j) jc[j + 1] += jc[j];
    return a;
}

// One field of a record: record({{"range", scalar(2)}, {"abstol", scalar(0)}}).
struct Field {
    std::string name;
    mutable Array value;  // moved into the record
    Field(std::string n, Array v) : name(std::move(n)), value(std::move(v)) {}
};

// 1-by-1 record with the given fields.
inline Array record(std::initializer_list<Field> fields) {
    std::vector<const char*> names;
    for (const Field& f : fields) names.push_back(f.name.c_str());
    Array a(mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data()));
    for (const Field& f : fields) mxSetField(a.get(), 0, f.name.c_str(), f.value.release());
    return a;
}

// ---- readers

inline std::vector<double> values(const mxArray* a) {
    const double* p = mxGetPr(a);
    std::size_t count = mxIsSparse(a) ? mxGetJc(a)[mxGetN(a)] : mxGetNumberOfElements(a);
    return std::vector<double>(p, p + count);
}
inline std::vector<bool> logicals(const mxArray* a) {
    const mxLogical* p = mxGetLogicals(a);
    return std::vector<bool>(p, p + mxGetNumberOfElements(a));
}
inline std::vector<mwSize> dims(const mxArray* a) {
    return std::vector<mwSize>(mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a));
}

// Inputs for Plugin::call from owned arrays.
template <class... A>
std::vector<const mxArray*> args(const A&... a) {
    return {a.get()...};
}

// Large inputs built in place, for calls that run long (interrupt tests and
// benchmarks):
// zero-based boundaries of `groups` groups of n / groups elements, the
// last one ending at n (groupIsoFit's I);
inline Array groupBoundaries(std::uint64_t n, std::uint64_t groups) {
    Array a(mxCreateDoubleMatrix(groups + 1, 1, mxREAL));
    double* p = mxGetPr(a.get());
    const std::uint64_t size = n / groups;  // whole groups; the last one takes the rest
    for (std::uint64_t k = 0; k <= groups; ++k) p[k] = double(size * k);
    p[groups] = double(n);
    return a;
}

// an n-by-n sparse matrix with `perColumn` stored multiples of 6 (times
// `factor`) at the top of each column.
inline Array sparseMultiples(std::uint64_t n, std::uint64_t perColumn, std::uint64_t factor = 1) {
    Array a(mxCreateSparse(n, n, n * perColumn, mxREAL));
    mwIndex* jc = mxGetJc(a.get());
    mwIndex* ir = mxGetIr(a.get());
    double* pr = mxGetPr(a.get());
    for (std::uint64_t j = 0; j < n; ++j) {
        jc[j + 1] = (j + 1) * perColumn;
        for (std::uint64_t r = 0; r < perColumn; ++r) {
            ir[j * perColumn + r] = r;
            pr[j * perColumn + r] = double(6 * (r + j % 5 + 1) * factor);
        }
    }
    return a;
}

}  // namespace testing_arrays

#endif
