/*
 * Decodes an arbitrary byte string into one MEX call, that is an output count and a list of input
 * arrays, and composes such byte strings for seeds. decode walks the bytes once through a single
 * Reader, and what a byte means depends on those read before it: an array's kind byte leads to a
 * struct, a sparse or a full array, and its dimensions and contents follow. Writer has to emit its
 * bytes in the order the decoding functions read them, so the two halves must change together.
 * describe renders a decoded array as text.
 */
#include "decoder.h"

#include "raise.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace fuzz {

// A value's position is its code in the byte format: codeValue indexes the table and Writer::value
// searches it. Reordering or replacing entries changes what existing inputs decode to.
const double specials[64] = {
    0.0, -0.0, 1, -1, 2, 0.5, -0.5, 1.5,
    2.9, -2.9, 0.9, 1.7, std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::quiet_NaN(),
    2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0,
    4294967295.0, 4294967296.0, 4294967297.0, 9007199254740992.0,
    9007199254740994.0, 9223372036854775808.0, -9223372036854775808.0, 18446744073709551616.0,
    18446744073709549568.0, 1e155, 1e-170, DBL_MAX,
    DBL_MIN, 4.9406564584124654e-324, DBL_EPSILON, -DBL_MAX,
    1e300, 1e-300, 67, 68,
    33, 34, 35, 4611686018427387904.0,
    3037000500.0, 46341, 65536, 1e6,
    1e9, 2147483647.5, 4.9, 2.2,
    7.5, 10.9, 1.9, -6,
    -4, 12, 18, 1e-8,
    3.99, 2.7, -2147483648.5, 1.0 / 3.0};

namespace {

// Past the end byte() keeps returning 0, so an input of any length decodes to a complete call. An
// array read from exhausted input has kind 0 and dimensions 0 and 0, which makes it an empty
// double.
class Reader {
public:
    Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    std::uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
    void raw(void* out, std::size_t k) {
        auto* o = static_cast<std::uint8_t*>(out);
        for (std::size_t j = 0; j < k; ++j) o[j] = byte();
    }

private:
    // Borrowed from the caller of decode, so the bytes must stay alive while the Reader is in use.
    const std::uint8_t* d_;
    std::size_t n_, i_ = 0;
};

// Conversions that saturate instead of being undefined.
template <class T>
T toInteger(double v) {
    // NaN would fail both range checks below and reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    // A power of two is exact in a double even where the maximum is not: int64's 2^63 - 1 would
    // round up to 2^63. For int8 the bound is 128, so 127.5 still reaches the cast and truncates
    // to 127.
    const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);  // max + 1, exact
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}
// Finite values beyond float's range turn into infinities here because casting them is undefined;
// NaN and the infinities themselves go straight to the cast.
float toSingle(double v) {
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX)
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Callers must deal with Raw first, as readValue and element do, since it stands for no value of
// its own. From QuarterBase on, codes climb in quarters from -4: QuarterBase + 1 gives 0.25 - 4 =
// -3.75.
double codeValue(std::uint8_t c) {
    if (c < IntBase) return specials[c];
    if (c < QuarterBase) return static_cast<double>(c - IntBase) - intOffset;
    return (c - QuarterBase) * 0.25 - 4.0;
}

// Only the low four bits pick the class; callers test the flags on the same byte. Codes 13 to 15
// repeat double, so no kind byte is invalid.
mxClassID classOf(std::uint8_t kind) {
    static const mxClassID classes[16] = {
        mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS,    mxUINT8_CLASS,  mxINT16_CLASS,
        mxUINT16_CLASS, mxINT32_CLASS,  mxUINT32_CLASS,  mxINT64_CLASS,  mxUINT64_CLASS,
        mxLOGICAL_CLASS, mxCHAR_CLASS,  mxSTRUCT_CLASS,  mxDOUBLE_CLASS, mxDOUBLE_CLASS,
        mxDOUBLE_CLASS};
    return classes[kind & 0x0F];
}

// A value code, or a raw double after Raw.
double readValue(Reader& in) {
    std::uint8_t c = in.byte();
    if (c != Raw) return codeValue(c);
    double v;
    in.raw(&v, sizeof v);
    return v;
}

// Relies on the order of mxClassID, where the floating-point and integer classes are contiguous
// from double to uint64 and logical, char and struct lie outside that range.
bool isNumeric(mxClassID c) { return c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS; }

// Stores v, converted to the class, as element i of data.
void store(void* data, mxClassID cls, std::size_t i, double v) {
    // NaN becomes true in a logical, because it differs from 0.0, but 0 in an integer or a char.
    // Fractions are cut towards zero, so 2.9 is stored as 2 in an int8.
    switch (cls) {
        case mxDOUBLE_CLASS: static_cast<double*>(data)[i] = v; break;
        case mxSINGLE_CLASS: static_cast<float*>(data)[i] = toSingle(v); break;
        case mxINT8_CLASS: static_cast<std::int8_t*>(data)[i] = toInteger<std::int8_t>(v); break;
        case mxUINT8_CLASS: static_cast<std::uint8_t*>(data)[i] = toInteger<std::uint8_t>(v); break;
        case mxINT16_CLASS: static_cast<std::int16_t*>(data)[i] = toInteger<std::int16_t>(v); break;
        case mxUINT16_CLASS: static_cast<std::uint16_t*>(data)[i] = toInteger<std::uint16_t>(v); break;
        case mxINT32_CLASS: static_cast<std::int32_t*>(data)[i] = toInteger<std::int32_t>(v); break;
        case mxUINT32_CLASS: static_cast<std::uint32_t*>(data)[i] = toInteger<std::uint32_t>(v); break;
        case mxINT64_CLASS: static_cast<std::int64_t*>(data)[i] = toInteger<std::int64_t>(v); break;
        case mxUINT64_CLASS: static_cast<std::uint64_t*>(data)[i] = toInteger<std::uint64_t>(v); break;
        case mxLOGICAL_CLASS: static_cast<mxLogical*>(data)[i] = v != 0.0; break;
        case mxCHAR_CLASS: static_cast<mxChar*>(data)[i] = toInteger<std::uint16_t>(v); break;
        default: break;
    }
}

// Element i from the element's own bytes (a logical stays 0 or 1).
void storeRaw(void* data, mxClassID cls, std::size_t i, Reader& in) {
    if (cls == mxLOGICAL_CLASS) {
        static_cast<mxLogical*>(data)[i] = (in.byte() & 1) != 0;
        return;
    }
    std::size_t size = cls == mxDOUBLE_CLASS || cls == mxINT64_CLASS || cls == mxUINT64_CLASS ? 8
                       : cls == mxSINGLE_CLASS || cls == mxINT32_CLASS || cls == mxUINT32_CLASS ? 4
                       : cls == mxINT16_CLASS || cls == mxUINT16_CLASS || cls == mxCHAR_CLASS  ? 2
                                                                                               : 1;
    in.raw(static_cast<std::uint8_t*>(data) + i * size, size);
}

// After Raw an element takes only as many bytes as its class is wide, unlike readValue, which
// takes eight. This reaches bit patterns no converted double gives, such as the int64 value 2^53 +
// 1.
void element(void* data, mxClassID cls, std::size_t i, Reader& in) {
    std::uint8_t c = in.byte();
    if (c == Raw)
        storeRaw(data, cls, i, in);
    else
        store(data, cls, i, codeValue(c));
}

// Each consumes at least one byte per element, Constant a single value, and Ramp and Identity
// nothing more, so a few bytes can fill a large array. dims needs at least two entries, which
// readDims provides.
void fill(void* data, mxClassID cls, const std::vector<mwSize>& dims, std::size_t count, Reader& in) {
    switch (static_cast<Pattern>(in.byte() % 4)) {
        case Each:
            for (std::size_t i = 0; i < count; ++i) element(data, cls, i, in);
            break;
        case Constant: {
            const double v = readValue(in);
            for (std::size_t i = 0; i < count; ++i) store(data, cls, i, v);
            break;
        }
        case Ramp:
            for (std::size_t i = 0; i < count; ++i) store(data, cls, i, static_cast<double>(i));
            break;
        case Identity: {
            // Columns wrap modulo n, so each page of an N-D array gets its own diagonal: in a
            // 2x2x2 array elements 0, 3, 4 and 7 are 1.
            const std::size_t m = dims[0], n = dims[1];
            for (std::size_t i = 0; i < count; ++i)
                store(data, cls, i, m && n && i % m == (i / m) % n ? 1.0 : 0.0);
            break;
        }
    }
}

// Bytes from 0xF0 up select one of sixteen listed sizes; the others fold into 0 to maxDim, so with
// maxDim 5 the byte 13 gives 13 % 6 = 1.
std::uint64_t dim(Reader& in, const Profile& p) {
    std::uint8_t b = in.byte();
    return b >= 0xF0 ? hugeDims[b - 0xF0] : b % (p.maxDim + 1);
}

// Number of elements, or max when the product overflows.
std::uint64_t product(const std::vector<mwSize>& dims) {
    std::uint64_t n = 1;
    for (mwSize d : dims)
        if (__builtin_mul_overflow(n, d, &n)) return std::numeric_limits<std::uint64_t>::max();
    return n;
}

// Gives two dimensions, or two to four when NDim is set. Zeroing the last one empties the array
// while the others keep their size: with a cap of 4, 3x2 becomes 3x0.
std::vector<mwSize> readDims(std::uint8_t kind, Reader& in, const Profile& p, std::uint64_t cap) {
    std::size_t count = (kind & NDim) ? 2 + in.byte() % 3 : 2;
    std::vector<mwSize> dims;
    dims.reserve(count);
    for (std::size_t i = 0; i < count; ++i) dims.push_back(dim(in, p));
    // Too many elements: huge dimensions survive where nothing is stored.
    if (product(dims) > cap) dims.back() = 0;
    return dims;
}

// Declared ahead because decodeRecord and decodeArray call each other; depth bounds that
// recursion.
mxArray* decodeArray(Reader& in, const Profile& p, int depth);

// The product of the dimensions is not capped here, since storage grows with the columns and
// stored entries rather than with m * n. A size the host refuses is handled in decodeArray.
mxArray* decodeSparse(std::uint8_t kind, mxClassID cls, Reader& in, const Profile& p) {
    // Initialisers in one declaration run left to right, so the rows are read first, as
    // Writer::sparse writes them.
    const mwSize m = dim(in, p), n = dim(in, p);
    std::size_t stored = in.byte() % (p.maxStored + 1);
    // Must come before the loop, which takes remainders by m and n.
    if (m == 0 || n == 0) stored = 0;
    const bool isComplex = (kind & Complex) && cls == mxDOUBLE_CLASS;
    struct E {
        mwIndex row, col;
        double re, im;
    };
    std::vector<E> entries;
    for (std::size_t k = 0; k < stored; ++k) {
        E e{};
        e.col = in.byte() % n;
        std::uint8_t r = in.byte();
        // Bytes from 0xF0 up count back from the last row, which makes the end of a very tall
        // matrix reachable: with m = 1000, 0xF0 gives row 999 and 0xF3 gives row 996.
        e.row = r < 0xF0 ? r % m : m - 1 - (r - 0xF0) % m;
        e.re = readValue(in);
        if (isComplex) e.im = readValue(in);
        entries.push_back(e);
    }
    // Compressed columns need entries ordered by column, then row. The sort is stable and unique
    // keeps the first of equal neighbours, so of several entries at one position the one read
    // first survives.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const E& a, const E& b) { return std::tie(a.col, a.row) < std::tie(b.col, b.row); });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const E& a, const E& b) { return a.col == b.col && a.row == b.row; }),
                  entries.end());
    const std::size_t slack = (kind & Slack) ? in.byte() % 8 : 0;
    // Only a request: the junk loop below asks the array for its actual nzmax, which the host may
    // have made larger.
    const std::size_t nzmax = entries.size() + slack;
    mxArray* a = cls == mxLOGICAL_CLASS ? mxCreateSparseLogicalMatrix(m, n, nzmax)
                                        : mxCreateSparse(m, n, nzmax, isComplex ? mxCOMPLEX : mxREAL);
    mwIndex* jc = mxGetJc(a);
    mwIndex* ir = mxGetIr(a);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        ir[k] = entries[k].row;
        // A zero value is stored like any other, so explicit zeros can occur among the entries.
        store(mxGetData(a), cls, k, entries[k].re);
        if (isComplex) mxGetPi(a)[k] = entries[k].im;
        // Counts each column one slot late so that the running sum turns counts into starts; this
        // needs jc to begin as zeros. Entries in columns 0, 0 and 2 of three give 0 2 0 1, then 0
        // 2 2 3.
        ++jc[entries[k].col + 1];
    }
    for (mwSize j = 0; j < n; ++j) jc[j + 1] += jc[j];
    // Room beyond the stored entries holds junk, as a real host's may: a
    // reader that trusts nzmax instead of Jc[n] meets it.
    for (std::size_t k = entries.size(); k < mxGetNzmax(a); ++k) {
        ir[k] = ~mwIndex{0};
        store(mxGetData(a), cls, k, std::numeric_limits<double>::quiet_NaN());
    }
    return a;
}

// A struct array has at most four elements, which bounds how many field values are decoded at each
// level.
mxArray* decodeRecord(std::uint8_t kind, Reader& in, const Profile& p, int depth) {
    std::vector<mwSize> dims = readDims(kind, in, p, 4);
    std::size_t count = in.byte() % (p.fieldNames.size() + 2);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        // The index one past the profile's names means "other". Repeated names are dropped, so
        // fewer fields than count may result, and values are read for the distinct ones only.
        std::size_t k = in.byte() % (p.fieldNames.size() + 1);
        std::string name = k < p.fieldNames.size() ? p.fieldNames[k] : "other";
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::vector<const char*> cnames;
    cnames.reserve(names.size());
    // These pointers refer into names, which must not change until the struct has been created.
    for (const std::string& s : names) cnames.push_back(s.c_str());
    standin::Array a(mxCreateStructMatrix(1, 1, static_cast<int>(cnames.size()), cnames.data()));
    if (dims.size() != 2 || dims[0] != 1 || dims[1] != 1) {
        // Any other shape: made through the matrix form, N-D folded into columns.
        mwSize cols = 1;
        // A 1x2x2 shape becomes 1 by 4, which keeps the element count.
        for (std::size_t i = 1; i < dims.size(); ++i) cols *= dims[i];
        a.reset(mxCreateStructMatrix(dims[0], cols, static_cast<int>(cnames.size()), cnames.data()));
    }
    // For each element, then each name, a zero byte leaves the field unset and any other byte
    // announces an array. Writer::record has to list its values in that order.
    const std::size_t elements = mxGetNumberOfElements(a.get());
    for (std::size_t e = 0; e < elements; ++e)
        for (const std::string& name : names)
            if (in.byte() != 0) mxSetField(a.get(), e, name.c_str(), decodeArray(in, p, depth + 1));
    return a.release();
}

mxArray* decodeArray(Reader& in, const Profile& p, int depth) {
    std::uint8_t kind = in.byte();
    mxClassID cls = classOf(kind);
    // Structs exist at depths 0 and 1 only; deeper ones turn into doubles, so nesting ends
    // whatever the input says. The flags in kind still apply to the replacement.
    if (cls == mxSTRUCT_CLASS && depth >= 2) cls = mxDOUBLE_CLASS;
    // The handler sits at every level, so a refused field value becomes an empty matrix while the
    // struct around it survives. Bytes already read stay consumed, and decoding goes on from
    // there.
    try {
        if (cls == mxSTRUCT_CLASS) return decodeRecord(kind, in, p, depth);
        if ((kind & Sparse) && (cls == mxDOUBLE_CLASS || cls == mxLOGICAL_CLASS))
            return decodeSparse(kind, cls, in, p);
        std::vector<mwSize> dims = readDims(kind, in, p, p.maxElements);
        const bool isComplex = (kind & Complex) && isNumeric(cls);
        standin::Array a(cls == mxLOGICAL_CLASS ? mxCreateLogicalArray(dims.size(), dims.data())
                         : cls == mxCHAR_CLASS  ? mxCreateCharArray(dims.size(), dims.data())
                                                : mxCreateNumericArray(dims.size(), dims.data(), cls,
                                                                      isComplex ? mxCOMPLEX : mxREAL));
        const std::size_t count = mxGetNumberOfElements(a.get());
        fill(mxGetData(a.get()), cls, dims, count, in);
        // The imaginary part has its own pattern byte, so a ramp can be paired with a constant.
        if (isComplex) fill(mxGetImagData(a.get()), cls, dims, count, in);
        return a.release();
    } catch (const standin::HostError&) {
        // The host refused the array (a size it cannot hold): the call gets
        // an empty one in its place.
        return mxCreateDoubleMatrix(0, 0, mxREAL);
    }
}

const char* className(mxClassID c) {
    switch (c) {
        case mxDOUBLE_CLASS: return "double";
        case mxSINGLE_CLASS: return "single";
        case mxINT8_CLASS: return "int8";
        case mxUINT8_CLASS: return "uint8";
        case mxINT16_CLASS: return "int16";
        case mxUINT16_CLASS: return "uint16";
        case mxINT32_CLASS: return "int32";
        case mxUINT32_CLASS: return "uint32";
        case mxINT64_CLASS: return "int64";
        case mxUINT64_CLASS: return "uint64";
        case mxLOGICAL_CLASS: return "logical";
        case mxCHAR_CLASS: return "char";
        case mxSTRUCT_CLASS: return "struct";
        default: return "other";
    }
}

}  // namespace

// Gives 0 to 5 outputs and 0 to 6 inputs; an empty byte string is a call with neither.
Call decode(const std::uint8_t* data, std::size_t size, const Profile& p) {
    Reader in(data, size);
    Call c;
    c.nlhs = in.byte() % 6;
    int nrhs = in.byte() % 7;
    for (int i = 0; i < nrhs; ++i) c.inputs.emplace_back(decodeArray(in, p, 0));
    return c;
}

// For a struct only the first element's fields are shown, recursively, with "-" when there is no
// element. Values are printed for doubles only, at most twelve and without imaginary parts; a 1x2
// array reads "1x2 double [1 2]".
std::string describe(const mxArray* a) {
    if (!a) return "(unset)";
    std::string s;
    const mwSize nd = mxGetNumberOfDimensions(a);
    for (mwSize i = 0; i < nd; ++i) s += (i ? "x" : "") + std::to_string(mxGetDimensions(a)[i]);
    s += std::string(" ") + (mxIsSparse(a) ? "sparse " : "") + (mxIsComplex(a) ? "complex " : "") +
         className(mxGetClassID(a));
    if (mxIsStruct(a)) {
        s += " {";
        for (int f = 0; f < mxGetNumberOfFields(a); ++f) {
            const char* name = mxGetFieldNameByNumber(a, f);
            s += std::string(f ? ", " : "") + name + ": " +
                 (mxGetNumberOfElements(a) ? describe(mxGetField(a, 0, name)) : "-");
        }
        return s + "}";
    }
    // Not the element count of a sparse array: m * n may exceed 64 bits.
    std::size_t count = mxIsSparse(a) ? 0 : mxGetNumberOfElements(a);
    if (mxIsSparse(a)) {
        // The last column pointer is the number of stored entries, so the junk kept beyond them is
        // never printed.
        count = mxGetJc(a)[mxGetN(a)];
        s += " nnz=" + std::to_string(count) + " nzmax=" + std::to_string(mxGetNzmax(a));
    }
    if (mxIsDouble(a) && count > 0) {
        s += " [";
        for (std::size_t i = 0; i < count && i < 12; ++i) {
            // The longest piece is a space, a 20-digit row in parentheses and a 24-character
            // number, 47 characters in all.
            char buf[64];
            if (mxIsSparse(a))
                std::snprintf(buf, sizeof buf, "%s(%llu)%.17g", i ? " " : "",
                              static_cast<unsigned long long>(mxGetIr(a)[i]), mxGetPr(a)[i]);
            else
                std::snprintf(buf, sizeof buf, "%s%.17g", i ? " " : "", mxGetPr(a)[i]);
            s += buf;
        }
        s += count > 12 ? " ...]" : "]";
    }
    return s;
}

// ---- the seed writer

Writer::Writer(int nlhs, int nrhs) {
    // decode takes these modulo 6 and 7, so only 0 to 5 outputs and 0 to 6 inputs come back
    // unchanged.
    bytes_.push_back(static_cast<std::uint8_t>(nlhs));
    bytes_.push_back(static_cast<std::uint8_t>(nrhs));
}

// A small size is its own code but survives decoding only up to the profile's maxDim. From 0xF0
// on, the size must be listed in hugeDims or the call throws.
void Writer::dim(std::uint64_t d) {
    if (d < 0xF0) {
        bytes_.push_back(static_cast<std::uint8_t>(d));
        return;
    }
    for (std::uint8_t i = 0; i < 16; ++i)
        if (hugeDims[i] == d) {
            bytes_.push_back(static_cast<std::uint8_t>(0xF0 + i));
            return;
        }
    throw std::invalid_argument("dimension without a code: " + std::to_string(d));
}

void Writer::dims(std::uint8_t kind, const std::vector<std::uint64_t>& d) {
    // The reader adds 2 to this byte modulo 3, so d must have two to four entries; three
    // dimensions are written as 1.
    if (kind & NDim) bytes_.push_back(static_cast<std::uint8_t>(d.size() - 2));
    for (std::uint64_t x : d) dim(x);
}

void Writer::value(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Comparing bits instead of values keeps 0.0 and -0.0 apart and lets a NaN match its own
    // entry.
    for (std::uint8_t c = 0; c < IntBase; ++c) {
        std::uint64_t special;
        std::memcpy(&special, &specials[c], sizeof special);
        if (special == bits) {
            bytes_.push_back(c);
            return;
        }
    }
    if (v == std::floor(v) && v >= -intOffset && v < 128 - intOffset) {
        bytes_.push_back(static_cast<std::uint8_t>(IntBase + static_cast<int>(v) + intOffset));
        return;
    }
    double q = (v + 4.0) * 4.0;
    if (q == std::floor(q) && q >= 0 && q < Raw - QuarterBase) {
        bytes_.push_back(static_cast<std::uint8_t>(QuarterBase + static_cast<int>(q)));
        return;
    }
    bytes_.push_back(Raw);
    std::uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    bytes_.insert(bytes_.end(), raw, raw + 8);
}

// Missing values are written as 0.0 and surplus ones ignored, because the reader expects exactly
// one element per position. Pass im only for numeric classes, as the reader looks for a second
// part in no others.
Writer& Writer::full(std::uint8_t kind, const std::vector<std::uint64_t>& d, const std::vector<double>& re,
                     const std::vector<double>& im) {
    if (d.size() > 2) kind |= NDim;
    if (!im.empty()) kind |= Complex;
    bytes_.push_back(kind);
    dims(kind, d);
    std::uint64_t count = 1;
    for (std::uint64_t x : d) count *= x;
    bytes_.push_back(Each);
    for (std::uint64_t i = 0; i < count; ++i) value(i < re.size() ? re[i] : 0.0);
    if (!im.empty()) {
        bytes_.push_back(Each);
        for (std::uint64_t i = 0; i < count; ++i) value(i < im.size() ? im[i] : 0.0);
    }
    return *this;
}

// Writes a single fill without element codes, so Each belongs to full, and a kind with Complex
// would make the reader take a second fill from the bytes that follow.
Writer& Writer::pattern(std::uint8_t kind, const std::vector<std::uint64_t>& d, Pattern p, double v) {
    if (d.size() > 2) kind |= NDim;
    bytes_.push_back(kind);
    dims(kind, d);
    bytes_.push_back(p);
    if (p == Constant) value(v);
    return *this;
}

// The entry count and the columns take one byte each, and the reader reduces the count modulo
// maxStored + 1. Entries may come in any order, since decodeSparse sorts them.
Writer& Writer::sparse(std::uint64_t m, std::uint64_t n, const std::vector<Entry>& entries,
                       std::uint8_t kind, std::uint8_t slack, const std::vector<double>& im) {
    kind |= Sparse;
    if (slack) kind |= Slack;
    if (!im.empty()) kind |= Complex;
    bytes_.push_back(kind);
    dim(m);
    dim(n);
    bytes_.push_back(static_cast<std::uint8_t>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        bytes_.push_back(static_cast<std::uint8_t>(e.col));
        // Rows from 0xF0 up are written as a distance from the bottom, which reaches the last
        // sixteen only: with m = 1000, row 997 becomes 0xF2 and decodes to 999 - 2.
        bytes_.push_back(e.row < 0xF0 ? static_cast<std::uint8_t>(e.row)
                                      : static_cast<std::uint8_t>(0xF0 + (m - 1 - e.row)));
        value(e.value);
        if (!im.empty()) value(k < im.size() ? im[k] : 0.0);
    }
    // Comes after the entries, where decodeSparse reads it; its modulo 8 leaves 1 to 7 unchanged.
    if (slack) bytes_.push_back(slack);
    return *this;
}

// names holds indices into the profile's field names. A value must contain just an array: the two
// counts that the Writer(nlhs, nrhs) constructor puts first would be decoded as the start of one.
Writer& Writer::record(const std::vector<std::uint64_t>& d, const std::vector<std::uint8_t>& names,
                       const std::vector<Writer>& values) {
    std::uint8_t kind = Record;
    if (d.size() > 2) kind |= NDim;
    bytes_.push_back(kind);
    dims(kind, d);
    bytes_.push_back(static_cast<std::uint8_t>(names.size()));
    bytes_.insert(bytes_.end(), names.begin(), names.end());
    for (const Writer& v : values) {
        // A Writer without bytes stands for a field left unset.
        if (v.bytes_.empty()) {
            bytes_.push_back(0);
        } else {
            bytes_.push_back(1);
            bytes_.insert(bytes_.end(), v.bytes_.begin(), v.bytes_.end());
        }
    }
    return *this;
}

}  // namespace fuzz
