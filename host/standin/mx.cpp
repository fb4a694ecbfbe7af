// libmx of the stand-in host: the array interface and the host allocator
// of mex.h. The accounting they update is in account.h, the host call in
// plugin.cpp.
#include "mex.h"

#include "account.h"
#include "raise.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The record owns its buffers and its field values. The buffers come from storage() and go back
// through release(), so that the byte count of the current call stays right; plain free would
// leave stale entries there. A struct array has no pr and keeps its contents in fieldValues; ir
// and jc are set for sparse arrays alone.
struct mxArray_tag {
    mxClassID cls = mxDOUBLE_CLASS;
    bool isComplex = false;
    bool isSparse = false;
    std::vector<mwSize> dims{0, 0};
    void* pr = nullptr;  // numeric, logical or char data; sparse values
    void* pi = nullptr;  // imaginary data, null when real
    mwIndex* ir = nullptr;
    mwIndex* jc = nullptr;
    mwSize nzmax = 0;
    std::vector<std::string> fieldNames;  // records
    std::vector<mxArray*> fieldValues;    // element-major: [element * fields + field]
};

using libmx::Account;
using libmx::account;

namespace {

using libmx::limit;

// Shared by the countdown, the limit and a null from calloc, so a simulated shortage looks to the
// plug-in just like a real one.
[[noreturn]] void outOfMemory() { standin::raise("MATLAB:nomem", "Out of memory."); }
// For sizes that cannot be represented, as opposed to sizes that merely cannot be had.
[[noreturn]] void tooLarge() {
    standin::raise("MATLAB:array:SizeLimitExceeded",
                   "Requested array exceeds the maximum possible variable size.");
}

// One more allocation: fails when the countdown reaches it.
void countAllocation() {
    Account& a = account();
    if (a.failAt == 0) return;
    // With failAt at 2, the first allocation lowers it to 1 and passes, and the second reaches 0
    // and fails. It then stays at 0, so later allocations succeed. An array counts once here,
    // however many buffers it has.
    --a.failAt;
    if (a.failAt == 0) outOfMemory();
}

std::size_t mul(std::size_t a, std::size_t b) {
    // Dividing first finds the overflow without causing it: for b = 8 the largest a let through is
    // 2^61 - 1. The test of b keeps the division from dividing by zero.
    if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) tooLarge();
    return a * b;
}

// Zero-filled storage of exactly count * size bytes, its own heap block.
void* storage(std::size_t count, std::size_t size) {
    std::size_t bytes = mul(count, size);
    // Tested before calloc, because a system that overcommits may grant far more address space
    // than it has memory.
    if (bytes > limit()) outOfMemory();
    // calloc may return null for zero bytes, which the next line would take for exhaustion. One
    // byte gives empty arrays a distinct pointer, while the account below still records 0 bytes.
    void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!p) outOfMemory();
    Account& a = account();
    // Buffers made between calls, such as a test's inputs, are left out of the call's current and
    // peak bytes.
    if (a.inCall) {
        a.callStorage.emplace(p, bytes);
        a.callBytes += bytes;
        a.callPeak = std::max(a.callPeak, a.callBytes);
    }
    return p;
}

// Frees storage, and takes it off the current call's count.
void release(void* p) {
    Account& a = account();
    // A buffer from before the call is not in the map, so freeing it leaves callBytes alone
    // instead of driving it below zero. A null pointer is not found either and free ignores it,
    // which lets freeData pass unset members.
    auto it = a.callStorage.find(p);
    if (it != a.callStorage.end()) {
        a.callBytes -= it->second;
        a.callStorage.erase(it);
    }
    std::free(p);
}

// Returns 0 for a class without a fixed element here, which createNumeric turns into an error.
std::size_t elementSize(mxClassID cls) {
    switch (cls) {
        case mxLOGICAL_CLASS: return sizeof(mxLogical);
        case mxCHAR_CLASS: return sizeof(mxChar);
        case mxDOUBLE_CLASS: return 8;
        case mxSINGLE_CLASS: return 4;
        case mxINT8_CLASS:
        case mxUINT8_CLASS: return 1;
        case mxINT16_CLASS:
        case mxUINT16_CLASS: return 2;
        case mxINT32_CLASS:
        case mxUINT32_CLASS: return 4;
        case mxINT64_CLASS:
        case mxUINT64_CLASS: return 8;
        case mxSTRUCT_CLASS:
        case mxCELL_CLASS: return sizeof(mxArray*);
        default: return 0;
    }
}

// Empties the record but does not delete it. Field values are destroyed recursively, unset ones
// being null, which mxDestroyArray accepts. Clearing the members means a second pass would find
// nothing to free.
void freeData(mxArray* a) {
    release(a->pr);
    release(a->pi);
    release(a->ir);
    release(a->jc);
    for (mxArray* v : a->fieldValues) mxDestroyArray(v);
    a->pr = a->pi = nullptr;
    a->ir = a->jc = nullptr;
    a->fieldValues.clear();
}

// The arrays set spans the whole process, while callArrays holds just what the running call made.
void registerArray(mxArray* a) {
    Account& acc = account();
    acc.arrays.insert(a);
    if (acc.inCall) acc.callArrays.insert(a);
}

// A new array with the given shape; its data is allocated by the caller.
// The array record itself is released if allocating the data fails.
struct NewArray {
    mxArray* a;
    // The shape is normalised here: {4, 3, 1, 1} becomes 4-by-3, {5} becomes 5-by-1 and an empty
    // list 0-by-1. Code that reads dims[0] and dims[1] relies on there being at least two entries.
    NewArray(mxClassID cls, std::vector<mwSize> dims) : a(nullptr) {
        // Counted before the record exists, since the destructor does not run for a constructor
        // that fails.
        countAllocation();
        a = new mxArray_tag;
        a->cls = cls;
        while (dims.size() > 2 && dims.back() == 1) dims.pop_back();  // trailing singletons
        while (dims.size() < 2) dims.push_back(dims.empty() ? 0 : 1);
        a->dims = std::move(dims);
    }
    // Cleans up when creation stops before done(): buffers already attached are freed, and those
    // not reached are still null.
    ~NewArray() {
        if (a) {
            freeData(a);
            delete a;
        }
    }
    NewArray(const NewArray&) = delete;  // one owner: a copy would free the record twice
    NewArray& operator=(const NewArray&) = delete;
    // Registration comes last, so a half-built array does not enter the account. Clearing the
    // member then keeps the destructor from freeing what the caller now holds.
    mxArray* done() {
        registerArray(a);
        mxArray* r = a;
        a = nullptr;
        return r;
    }
};

// Multiplies with the overflow check, so {3, 4, 2} gives 24. The creation paths check this product
// too, which is why mxGetNumberOfElements can repeat it later on a finished array without raising
// an error.
std::size_t elementCount(const std::vector<mwSize>& dims) {
    std::size_t n = 1;
    for (mwSize d : dims) n = mul(n, d);
    return n;
}

// Also serves logical and char arrays; the exported numeric functions check the class themselves
// before they come here.
mxArray* createNumeric(std::vector<mwSize> dims, mxClassID cls, mxComplexity c) {
    NewArray na(cls, std::move(dims));
    // Reads the shape from the record because the parameter has been moved from.
    std::size_t n = elementCount(na.a->dims);
    std::size_t size = elementSize(cls);
    if (size == 0) standin::raise("MATLAB:array:invalidClass", "Invalid class for a numeric array.");
    na.a->pr = storage(n, size);
    // Logical and char arrays stay real whatever c says. Imaginary parts go in a second buffer of
    // the same length, not interleaved with the real ones.
    if (c == mxCOMPLEX && cls != mxLOGICAL_CLASS && cls != mxCHAR_CLASS) {
        na.a->isComplex = true;
        na.a->pi = storage(n, size);
    }
    return na.done();
}

mxArray* createSparse(mwSize m, mwSize n, mwSize nzmax, mxClassID cls, mxComplexity c) {
    NewArray na(cls, {m, n});
    mxArray* a = na.a;
    a->isSparse = true;
    mul(m, n);  // its element count must be representable, as for a full array
    // At least one entry is reserved, so a request for 0 still yields ir and pr with a usable
    // slot.
    a->nzmax = std::max<mwSize>(nzmax, 1);
    // The product check lets this n through when m is 0 or 1, and n + 1 below would then wrap to 0
    // and allocate an empty jc.
    if (n == std::numeric_limits<mwSize>::max()) tooLarge();
    // Column j occupies the entries from jc[j] up to, but not including, jc[j + 1], so 3 columns
    // need 4 values. Zero-filled, they describe a valid matrix with nothing stored.
    a->jc = static_cast<mwIndex*>(storage(n + 1, sizeof(mwIndex)));
    a->ir = static_cast<mwIndex*>(storage(a->nzmax, sizeof(mwIndex)));
    a->pr = storage(a->nzmax, elementSize(cls));
    if (c == mxCOMPLEX) {
        a->isComplex = true;
        a->pi = storage(a->nzmax, elementSize(cls));
    }
    return na.done();
}

// Depends on the order of mxClassID: logical and char come before double, and the function class
// comes after uint64.
bool isNumericClass(mxClassID c) { return c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS; }

template <class T>
double first(const void* p) {
    // Copying the bytes avoids reading the buffer through a pointer of the wrong type. 64-bit
    // integers beyond 2^53 may be rounded by the conversion to double.
    T v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
}

// A deep copy, registered as one array (its fields belong to it).
mxArray* duplicate(const mxArray* a) {
    NewArray na(a->cls, a->dims);
    mxArray* d = na.a;
    d->isComplex = a->isComplex;
    d->isSparse = a->isSparse;
    d->nzmax = a->nzmax;
    d->fieldNames = a->fieldNames;
    // A sparse copy takes the whole reserved capacity, not just the entries in use, so it has the
    // same room to grow.
    std::size_t n = a->isSparse ? a->nzmax : elementCount(a->dims);
    std::size_t size = elementSize(a->cls);
    if (a->cls == mxSTRUCT_CLASS) {
        for (const mxArray* v : a->fieldValues) {
            // Unset fields are copied as null, to keep the later values at their positions.
            mxArray* c = v ? duplicate(v) : nullptr;
            if (c) {
                // The recursive call registered the field's copy as a loose array. It is taken out
                // again because the outer copy will free it; left in, it would be counted as live
                // beside its owner.
                account().arrays.erase(c);
                account().callArrays.erase(c);
            }
            d->fieldValues.push_back(c);
        }
    } else {
        // storage() returns a real pointer even for zero elements, so memcpy gets valid arguments
        // for an empty array.
        d->pr = storage(n, size);
        std::memcpy(d->pr, a->pr, n * size);
        if (a->pi) {
            d->pi = storage(n, size);
            std::memcpy(d->pi, a->pi, n * size);
        }
    }
    if (a->isSparse) {
        // The column pointers number one more than the columns, independent of nzmax, so they are
        // sized apart from ir.
        d->jc = static_cast<mwIndex*>(storage(a->dims[1] + 1, sizeof(mwIndex)));
        std::memcpy(d->jc, a->jc, (a->dims[1] + 1) * sizeof(mwIndex));
        d->ir = static_cast<mwIndex*>(storage(a->nzmax, sizeof(mwIndex)));
        std::memcpy(d->ir, a->ir, a->nzmax * sizeof(mwIndex));
    }
    return na.done();
}

}  // namespace

extern "C" {

// ---- inspection

std::size_t mxGetM(const mxArray* a) { return a->dims[0]; }
// Folds the dimensions after the first into one: a 3-by-4-by-5 array reports 20 columns, and M
// times N is still the element count.
std::size_t mxGetN(const mxArray* a) {
    std::size_t n = 1;
    for (std::size_t i = 1; i < a->dims.size(); ++i) n *= a->dims[i];
    return n;
}
std::size_t mxGetNumberOfElements(const mxArray* a) { return elementCount(a->dims); }
mwSize mxGetNumberOfDimensions(const mxArray* a) { return a->dims.size(); }
// Points into the record itself, so it is valid no longer than the array.
const mwSize* mxGetDimensions(const mxArray* a) { return a->dims.data(); }
std::size_t mxGetElementSize(const mxArray* a) { return elementSize(a->cls); }
mxClassID mxGetClassID(const mxArray* a) { return a->cls; }
bool mxIsSparse(const mxArray* a) { return a->isSparse; }
bool mxIsDouble(const mxArray* a) { return a->cls == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray* a) { return a->cls == mxSINGLE_CLASS; }
bool mxIsLogical(const mxArray* a) { return a->cls == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray* a) { return a->cls == mxCHAR_CLASS; }
bool mxIsStruct(const mxArray* a) { return a->cls == mxSTRUCT_CLASS; }
bool mxIsNumeric(const mxArray* a) { return isNumericClass(a->cls); }
bool mxIsComplex(const mxArray* a) { return a->isComplex; }
// Looks at the shape alone: a 1-by-1 sparse or struct array counts as scalar too.
bool mxIsScalar(const mxArray* a) {
    return std::all_of(a->dims.begin(), a->dims.end(), [](mwSize d) { return d == 1; });
}
bool mxIsEmpty(const mxArray* a) { return mxGetNumberOfElements(a) == 0; }

// ---- data

double* mxGetPr(const mxArray* a) { return static_cast<double*>(a->pr); }
double* mxGetPi(const mxArray* a) { return static_cast<double*>(a->pi); }
void* mxGetData(const mxArray* a) { return a->pr; }
void* mxGetImagData(const mxArray* a) { return a->pi; }
mxLogical* mxGetLogicals(const mxArray* a) {
    return a->cls == mxLOGICAL_CLASS ? static_cast<mxLogical*>(a->pr) : nullptr;
}
mxChar* mxGetChars(const mxArray* a) {
    return a->cls == mxCHAR_CLASS ? static_cast<mxChar*>(a->pr) : nullptr;
}
mwIndex* mxGetIr(const mxArray* a) { return a->ir; }
mwIndex* mxGetJc(const mxArray* a) { return a->jc; }
// For a full array the capacity is its element count.
mwSize mxGetNzmax(const mxArray* a) { return a->isSparse ? a->nzmax : mxGetNumberOfElements(a); }

double mxGetScalar(const mxArray* a) {
    // The first element, or the first stored value of a sparse array; 0 when
    // there is none.
    bool none = a->isSparse ? a->jc[a->dims[1]] == 0 : mxGetNumberOfElements(a) == 0;
    // A struct array has no pr, so it ends here with 0 even when it has elements.
    if (none || a->pr == nullptr) return 0.0;
    switch (a->cls) {
        case mxDOUBLE_CLASS: return first<double>(a->pr);
        case mxSINGLE_CLASS: return first<float>(a->pr);
        case mxLOGICAL_CLASS: return first<bool>(a->pr);
        case mxCHAR_CLASS: return first<char16_t>(a->pr);
        case mxINT8_CLASS: return first<std::int8_t>(a->pr);
        case mxUINT8_CLASS: return first<std::uint8_t>(a->pr);
        case mxINT16_CLASS: return first<std::int16_t>(a->pr);
        case mxUINT16_CLASS: return first<std::uint16_t>(a->pr);
        case mxINT32_CLASS: return first<std::int32_t>(a->pr);
        case mxUINT32_CLASS: return first<std::uint32_t>(a->pr);
        case mxINT64_CLASS: return first<std::int64_t>(a->pr);
        case mxUINT64_CLASS: return first<std::uint64_t>(a->pr);
        default: return 0.0;
    }
}

int mxGetNumberOfFields(const mxArray* a) { return static_cast<int>(a->fieldNames.size()); }
// The text belongs to the record and goes away with it; an index out of range gives null.
const char* mxGetFieldNameByNumber(const mxArray* a, int n) {
    return n >= 0 && static_cast<std::size_t>(n) < a->fieldNames.size() ? a->fieldNames[n].c_str() : nullptr;
}

mxArray* mxGetField(const mxArray* a, mwIndex index, const char* name) {
    if (a->cls != mxSTRUCT_CLASS || name == nullptr || index >= mxGetNumberOfElements(a)) return nullptr;
    auto it = std::find(a->fieldNames.begin(), a->fieldNames.end(), name);
    if (it == a->fieldNames.end()) return nullptr;
    // With 3 fields, field 1 of element 2 is at 2 * 3 + 1 = 7. The result is null for a field not
    // yet set, and otherwise still belongs to the struct.
    return a->fieldValues[index * a->fieldNames.size() + (it - a->fieldNames.begin())];
}

// ---- creation (each exported operation leaves the plug-in in the call's
// mode when it fails: raise.h, operation)

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c) {
    return standin::operation([&] { return createNumeric({m, n}, mxDOUBLE_CLASS, c); });
}
mxArray* mxCreateDoubleScalar(double v) {
    return standin::operation([&] {
        mxArray* a = createNumeric({1, 1}, mxDOUBLE_CLASS, mxREAL);
        *static_cast<double*>(a->pr) = v;
        return a;
    });
}
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c) {
    return standin::operation([&] {
        // Tested here because createNumeric itself would accept logical and char.
        if (!isNumericClass(cls))
            standin::raise("MATLAB:array:invalidClass", "Invalid class for a numeric array.");
        return createNumeric({m, n}, cls, c);
    });
}
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity c) {
    return standin::operation([&] {
        if (!isNumericClass(cls))
            standin::raise("MATLAB:array:invalidClass", "Invalid class for a numeric array.");
        return createNumeric(std::vector<mwSize>(dims, dims + ndim), cls, c);
    });
}
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) {
    return standin::operation([&] { return createNumeric({m, n}, mxLOGICAL_CLASS, mxREAL); });
}
mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims) {
    return standin::operation(
        [&] { return createNumeric(std::vector<mwSize>(dims, dims + ndim), mxLOGICAL_CLASS, mxREAL); });
}
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c) {
    return standin::operation([&] { return createSparse(m, n, nzmax, mxDOUBLE_CLASS, c); });
}
mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax) {
    return standin::operation([&] { return createSparse(m, n, nzmax, mxLOGICAL_CLASS, mxREAL); });
}
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
    return standin::operation(
        [&] { return createNumeric(std::vector<mwSize>(dims, dims + ndim), mxCHAR_CLASS, mxREAL); });
}
mxArray* mxCreateString(const char* text) {
    return standin::operation([&] {
        std::size_t n = std::strlen(text);
        // One row without a terminator; empty text gives a 1-by-0 array.
        mxArray* a = createNumeric({1, n}, mxCHAR_CLASS, mxREAL);
        // Each byte becomes one mxChar, with no decoding of multibyte text. Going through unsigned
        // char keeps byte 0xE9 as 0x00E9; a signed char would be extended to 0xFFE9.
        for (std::size_t i = 0; i < n; ++i)
            static_cast<mxChar*>(a->pr)[i] = static_cast<unsigned char>(text[i]);
        return a;
    });
}
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names) {
    return standin::operation([&] {
        NewArray na(mxSTRUCT_CLASS, {m, n});
        for (int i = 0; i < nfields; ++i) na.a->fieldNames.emplace_back(names[i]);
        // One null slot per element and field: a 2-by-3 struct with 2 fields gets 12. The names
        // were copied above, so the caller's strings need not outlive the call.
        na.a->fieldValues.assign(mul(elementCount(na.a->dims), na.a->fieldNames.size()), nullptr);
        return na.done();
    });
}
void mxSetField(mxArray* a, mwIndex index, const char* name, mxArray* value) {
    // An unsuitable array, index or name returns silently, and the value then still belongs to the
    // caller.
    if (a->cls != mxSTRUCT_CLASS || index >= mxGetNumberOfElements(a)) return;
    auto it = std::find(a->fieldNames.begin(), a->fieldNames.end(), name);
    if (it == a->fieldNames.end()) return;
    mxArray*& slot = a->fieldValues[index * a->fieldNames.size() + (it - a->fieldNames.begin())];
    // Replacing a field destroys its old value, so pointers obtained earlier from mxGetField for
    // this slot become invalid.
    if (slot) mxDestroyArray(slot);
    // The record owns its fields: they leave the account of loose arrays.
    if (value) {
        account().arrays.erase(value);
        account().callArrays.erase(value);
    }
    slot = value;
}

mxArray* mxDuplicateArray(const mxArray* a) {
    return standin::operation([&] { return duplicate(a); });
}

// The pointer leaves both sets before the memory is freed, so the account holds no dangling entry.
// For a field reached through freeData the erasures find nothing, as it left the sets when its
// struct took it over.
void mxDestroyArray(mxArray* a) {
    if (!a) return;
    account().arrays.erase(a);
    account().callArrays.erase(a);
    freeData(a);
    delete a;
}

// ---- the host allocator

void* mxCalloc(std::size_t count, std::size_t size) {
    return standin::operation([&] {
        countAllocation();
        void* p = storage(count, size);
        Account& a = account();
        // The plain product cannot wrap, because storage() has already checked it. These sets
        // track blocks to be freed with mxFree, while storage() counts their bytes along with
        // array data.
        a.blocks.emplace(p, count * size);
        if (a.inCall) a.callBlocks.insert(p);
        return p;
    });
}

// Goes through mxCalloc, so the memory is zero-filled and the failure countdown moves once.
void* mxMalloc(std::size_t size) { return mxCalloc(size, 1); }

void mxFree(void* p) {
    if (!p) return;
    Account& a = account();
    // The erase doubles as the ownership test: a block already freed, or an array's data pointer,
    // is not in the map and ends in an error before anything reaches free.
    if (a.blocks.erase(p) == 0) {
        standin::storeError("MATLAB:mxFree:invalidPointer", "mxFree of memory not from mxCalloc.");
        standin::leaveWithStoredError();
    }
    a.callBlocks.erase(p);
    release(p);
}

}  // extern "C"
