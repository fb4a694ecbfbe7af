// libmx of the stand-in host: arrays, the host allocator, accounting, and
// the host call that loads and runs a plug-in.
#include "host.h"
#include "raise.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

struct mxArray_tag {
    mxClassID cls = mxDOUBLE_CLASS;
    bool isComplex = false;
    bool isSparse = false;
    std::vector<mwSize> dims{0, 0};
    void* pr = nullptr;   // numeric, logical or char data; sparse values
    void* pi = nullptr;   // imaginary data, null when real
    mwIndex* ir = nullptr;
    mwIndex* jc = nullptr;
    mwSize nzmax = 0;
    std::vector<std::string> fieldNames;   // records
    std::vector<mxArray*> fieldValues;     // element-major: [element * fields + field]
};

namespace {

// ---- accounting

struct Account {
    std::unordered_set<const mxArray*> arrays;
    std::unordered_map<void*, std::size_t> blocks;
    bool inCall = false;
    std::unordered_set<const mxArray*> callArrays;  // created during the current call
    std::unordered_set<void*> callBlocks;
    std::size_t failAt = 0;  // 0: never
    std::size_t limit = 0;
    std::string printed;
};

Account& account() {
    static Account a;
    return a;
}

// ---- the simulated interrupt (utIsInterruptPending)
struct Interrupt {
    std::size_t after = 0;   // the poll of the next call that reports it; 0: none
    std::size_t polls = 0;   // polls in the current call
    bool pending = false;
};

Interrupt& interruptState() {
    static Interrupt i;
    return i;
}

std::size_t physicalMemory() {
#if defined(_WIN32)
    MEMORYSTATUSEX s;
    s.dwLength = sizeof(s);
    GlobalMemoryStatusEx(&s);
    return static_cast<std::size_t>(s.ullTotalPhys);
#else
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(size)
                                 : std::numeric_limits<std::size_t>::max();
#endif
}

std::size_t limit() {
    Account& a = account();
    if (a.limit == 0) a.limit = physicalMemory();
    return a.limit;
}

[[noreturn]] void outOfMemory() { standin::raise("MATLAB:nomem", "Out of memory."); }
[[noreturn]] void tooLarge() {
    standin::raise("MATLAB:array:SizeLimitExceeded",
                   "Requested array exceeds the maximum possible variable size.");
}

// One more allocation: fails when the countdown reaches it.
void countAllocation() {
    Account& a = account();
    if (a.failAt != 0 && --a.failAt == 0) outOfMemory();
}

std::size_t mul(std::size_t a, std::size_t b) {
    if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) tooLarge();
    return a * b;
}

// Zero-filled storage of exactly count * size bytes, its own heap block.
void* storage(std::size_t count, std::size_t size) {
    std::size_t bytes = mul(count, size);
    if (bytes > limit()) outOfMemory();
    void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!p) outOfMemory();
    return p;
}

std::size_t elementSize(mxClassID cls) {
    switch (cls) {
        case mxLOGICAL_CLASS: return sizeof(mxLogical);
        case mxCHAR_CLASS: return sizeof(mxChar);
        case mxDOUBLE_CLASS: return 8;
        case mxSINGLE_CLASS: return 4;
        case mxINT8_CLASS: case mxUINT8_CLASS: return 1;
        case mxINT16_CLASS: case mxUINT16_CLASS: return 2;
        case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
        case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
        case mxSTRUCT_CLASS: case mxCELL_CLASS: return sizeof(mxArray*);
        default: return 0;
    }
}

void freeData(mxArray* a) {
    std::free(a->pr);
    std::free(a->pi);
    std::free(a->ir);
    std::free(a->jc);
    for (mxArray* v : a->fieldValues) mxDestroyArray(v);
    a->pr = a->pi = nullptr;
    a->ir = a->jc = nullptr;
    a->fieldValues.clear();
}

void registerArray(mxArray* a) {
    Account& acc = account();
    acc.arrays.insert(a);
    if (acc.inCall) acc.callArrays.insert(a);
}

// A new array with the given shape; its data is allocated by the caller.
// The array record itself is released if allocating the data fails.
struct NewArray {
    mxArray* a;
    NewArray(mxClassID cls, std::vector<mwSize> dims) : a(nullptr) {
        countAllocation();
        a = new mxArray_tag;
        a->cls = cls;
        while (dims.size() > 2 && dims.back() == 1) dims.pop_back();  // trailing singletons
        while (dims.size() < 2) dims.push_back(dims.empty() ? 0 : 1);
        a->dims = std::move(dims);
    }
    ~NewArray() {
        if (a) {
            freeData(a);
            delete a;
        }
    }
    NewArray(const NewArray&) = delete;  // one owner: a copy would free the record twice
    NewArray& operator=(const NewArray&) = delete;
    mxArray* done() {
        registerArray(a);
        mxArray* r = a;
        a = nullptr;
        return r;
    }
};

std::size_t elementCount(const std::vector<mwSize>& dims) {
    std::size_t n = 1;
    for (mwSize d : dims) n = mul(n, d);
    return n;
}

mxArray* createNumeric(std::vector<mwSize> dims, mxClassID cls, mxComplexity c) {
    NewArray na(cls, std::move(dims));
    std::size_t n = elementCount(na.a->dims);
    std::size_t size = elementSize(cls);
    if (size == 0) standin::raise("MATLAB:array:invalidClass", "Invalid class for a numeric array.");
    na.a->pr = storage(n, size);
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
    a->nzmax = std::max<mwSize>(nzmax, 1);
    if (n == std::numeric_limits<mwSize>::max()) tooLarge();
    a->jc = static_cast<mwIndex*>(storage(n + 1, sizeof(mwIndex)));
    a->ir = static_cast<mwIndex*>(storage(a->nzmax, sizeof(mwIndex)));
    a->pr = storage(a->nzmax, elementSize(cls));
    if (c == mxCOMPLEX) {
        a->isComplex = true;
        a->pi = storage(a->nzmax, elementSize(cls));
    }
    return na.done();
}

bool isNumericClass(mxClassID c) { return c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS; }

template <class T>
double first(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
}

}  // namespace

// ---- raising host errors (used by libmex too)

namespace standin {

[[noreturn]] void raise(const std::string& identifier, const std::string& message) {
    throw HostError{identifier, message};
}

void printed(const std::string& text) { account().printed += text; }

std::string takePrinted() {
    std::string s;
    s.swap(account().printed);
    return s;
}

std::size_t liveArrays() { return account().arrays.size(); }
std::size_t liveBlocks() { return account().blocks.size(); }
void failAllocation(std::size_t n) { account().failAt = n; }
void interruptAfterPolls(std::size_t n) { interruptState().after = n; }

bool lookAtInterrupt() {
    Interrupt& i = interruptState();
    if (!account().inCall) return false;
    ++i.polls;
    if (i.after != 0 && i.polls >= i.after) i.pending = true;
    return i.pending;
}
void setAllocationLimit(std::size_t bytes) { account().limit = bytes; }
std::size_t allocationLimit() { return limit(); }

void setAvailableMemory(std::uint64_t bytes) {
    const std::string value = std::to_string(bytes);
#if defined(_WIN32)
    _putenv(("STANDIN_AVAILABLE_MEMORY=" + value).c_str());
#else
    setenv("STANDIN_AVAILABLE_MEMORY", value.c_str(), 1);
#endif
}
void useMachineMemory() {
#if defined(_WIN32)
    _putenv("STANDIN_AVAILABLE_MEMORY=");
#else
    unsetenv("STANDIN_AVAILABLE_MEMORY");
#endif
}

}  // namespace standin

extern "C" {

// ---- inspection

std::size_t mxGetM(const mxArray* a) { return a->dims[0]; }
std::size_t mxGetN(const mxArray* a) {
    std::size_t n = 1;
    for (std::size_t i = 1; i < a->dims.size(); ++i) n *= a->dims[i];
    return n;
}
std::size_t mxGetNumberOfElements(const mxArray* a) { return elementCount(a->dims); }
mwSize mxGetNumberOfDimensions(const mxArray* a) { return a->dims.size(); }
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
mwSize mxGetNzmax(const mxArray* a) { return a->isSparse ? a->nzmax : mxGetNumberOfElements(a); }

double mxGetScalar(const mxArray* a) {
    // The first element, or the first stored value of a sparse array; 0 when
    // there is none.
    bool none = a->isSparse ? a->jc[a->dims[1]] == 0 : mxGetNumberOfElements(a) == 0;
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
const char* mxGetFieldNameByNumber(const mxArray* a, int n) {
    return n >= 0 && static_cast<std::size_t>(n) < a->fieldNames.size() ? a->fieldNames[n].c_str()
                                                                        : nullptr;
}

mxArray* mxGetField(const mxArray* a, mwIndex index, const char* name) {
    if (a->cls != mxSTRUCT_CLASS || name == nullptr || index >= mxGetNumberOfElements(a)) return nullptr;
    auto it = std::find(a->fieldNames.begin(), a->fieldNames.end(), name);
    if (it == a->fieldNames.end()) return nullptr;
    return a->fieldValues[index * a->fieldNames.size() + (it - a->fieldNames.begin())];
}

// ---- creation

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c) {
    return createNumeric({m, n}, mxDOUBLE_CLASS, c);
}
mxArray* mxCreateDoubleScalar(double v) {
    mxArray* a = createNumeric({1, 1}, mxDOUBLE_CLASS, mxREAL);
    *static_cast<double*>(a->pr) = v;
    return a;
}
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c) {
    if (!isNumericClass(cls)) standin::raise("MATLAB:array:invalidClass", "Invalid class for a numeric array.");
    return createNumeric({m, n}, cls, c);
}
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity c) {
    if (!isNumericClass(cls)) standin::raise("MATLAB:array:invalidClass", "Invalid class for a numeric array.");
    return createNumeric(std::vector<mwSize>(dims, dims + ndim), cls, c);
}
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) { return createNumeric({m, n}, mxLOGICAL_CLASS, mxREAL); }
mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims) {
    return createNumeric(std::vector<mwSize>(dims, dims + ndim), mxLOGICAL_CLASS, mxREAL);
}
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c) {
    return createSparse(m, n, nzmax, mxDOUBLE_CLASS, c);
}
mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax) {
    return createSparse(m, n, nzmax, mxLOGICAL_CLASS, mxREAL);
}
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
    return createNumeric(std::vector<mwSize>(dims, dims + ndim), mxCHAR_CLASS, mxREAL);
}
mxArray* mxCreateString(const char* text) {
    std::size_t n = std::strlen(text);
    mxArray* a = createNumeric({1, n}, mxCHAR_CLASS, mxREAL);
    for (std::size_t i = 0; i < n; ++i) static_cast<mxChar*>(a->pr)[i] = static_cast<unsigned char>(text[i]);
    return a;
}
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names) {
    NewArray na(mxSTRUCT_CLASS, {m, n});
    for (int i = 0; i < nfields; ++i) na.a->fieldNames.emplace_back(names[i]);
    na.a->fieldValues.assign(mul(elementCount(na.a->dims), na.a->fieldNames.size()), nullptr);
    return na.done();
}
void mxSetField(mxArray* a, mwIndex index, const char* name, mxArray* value) {
    if (a->cls != mxSTRUCT_CLASS || index >= mxGetNumberOfElements(a)) return;
    auto it = std::find(a->fieldNames.begin(), a->fieldNames.end(), name);
    if (it == a->fieldNames.end()) return;
    mxArray*& slot = a->fieldValues[index * a->fieldNames.size() + (it - a->fieldNames.begin())];
    if (slot) mxDestroyArray(slot);
    // The record owns its fields: they leave the account of loose arrays.
    if (value) {
        account().arrays.erase(value);
        account().callArrays.erase(value);
    }
    slot = value;
}

mxArray* mxDuplicateArray(const mxArray* a) {
    NewArray na(a->cls, a->dims);
    mxArray* d = na.a;
    d->isComplex = a->isComplex;
    d->isSparse = a->isSparse;
    d->nzmax = a->nzmax;
    d->fieldNames = a->fieldNames;
    std::size_t n = a->isSparse ? a->nzmax : elementCount(a->dims);
    std::size_t size = elementSize(a->cls);
    if (a->cls == mxSTRUCT_CLASS) {
        for (const mxArray* v : a->fieldValues) {
            mxArray* c = v ? mxDuplicateArray(v) : nullptr;
            if (c) {
                account().arrays.erase(c);
                account().callArrays.erase(c);
            }
            d->fieldValues.push_back(c);
        }
    } else {
        d->pr = storage(n, size);
        std::memcpy(d->pr, a->pr, n * size);
        if (a->pi) {
            d->pi = storage(n, size);
            std::memcpy(d->pi, a->pi, n * size);
        }
    }
    if (a->isSparse) {
        d->jc = static_cast<mwIndex*>(storage(a->dims[1] + 1, sizeof(mwIndex)));
        std::memcpy(d->jc, a->jc, (a->dims[1] + 1) * sizeof(mwIndex));
        d->ir = static_cast<mwIndex*>(storage(a->nzmax, sizeof(mwIndex)));
        std::memcpy(d->ir, a->ir, a->nzmax * sizeof(mwIndex));
    }
    return na.done();
}

void mxDestroyArray(mxArray* a) {
    if (!a) return;
    account().arrays.erase(a);
    account().callArrays.erase(a);
    freeData(a);
    delete a;
}

// ---- the host allocator

void* mxCalloc(std::size_t count, std::size_t size) {
    countAllocation();
    void* p = storage(count, size);
    Account& a = account();
    a.blocks.emplace(p, count * size);
    if (a.inCall) a.callBlocks.insert(p);
    return p;
}

void* mxMalloc(std::size_t size) { return mxCalloc(size, 1); }

void mxFree(void* p) {
    if (!p) return;
    Account& a = account();
    if (a.blocks.erase(p) == 0)
        standin::raise("MATLAB:mxFree:invalidPointer", "mxFree of memory not from mxCalloc.");
    a.callBlocks.erase(p);
    std::free(p);
}

}  // extern "C"

// ---- the host call

namespace standin {

Plugin::Plugin(const std::string& path) : handle_(nullptr), entry_(nullptr) {
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) throw std::runtime_error("cannot load " + path);
    // Through void(*)(): GetProcAddress's generic function type.
    entry_ = reinterpret_cast<decltype(entry_)>(
        reinterpret_cast<void (*)()>(GetProcAddress(h, "mexFunction")));
#else
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    entry_ = reinterpret_cast<decltype(entry_)>(dlsym(h, "mexFunction"));
#endif
    handle_ = h;
    if (!entry_) throw std::runtime_error(path + " has no mexFunction");
}

Plugin::~Plugin() {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

CallResult Plugin::call(int nlhs, const std::vector<const mxArray*>& inputs) const {
    Account& acc = account();
    if (acc.inCall) throw std::logic_error("a plug-in call is already running");
    const std::size_t nslots = static_cast<std::size_t>(std::max(nlhs, 1));
    // Exactly sized heap arrays: an access past either end is a sanitizer report.
    std::unique_ptr<mxArray*[]> slots(new mxArray*[nslots]());
    std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[inputs.size()]);
    std::copy(inputs.begin(), inputs.end(), prhs.get());

    CallResult r;
    acc.inCall = true;
    acc.callArrays.clear();
    acc.callBlocks.clear();
    Interrupt& interrupt = interruptState();
    interrupt.polls = 0;
    interrupt.pending = false;
    try {
        entry_(nlhs, slots.get(), static_cast<int>(inputs.size()), prhs.get());
    } catch (const HostError& e) {
        r.outcome = Outcome::hostError;
        r.identifier = e.identifier;
        r.message = e.message;
    } catch (const std::exception& e) {
        r.outcome = Outcome::exception;
        r.message = e.what();
    } catch (...) {
        r.outcome = Outcome::unknown;
        r.message = "unknown exception";
    }
    acc.inCall = false;
    // The host takes a pending interrupt now: a call that gave up on it is
    // an interrupted call.
    r.polls = interrupt.polls;
    if (interrupt.pending && !r.ok()) r.outcome = Outcome::interrupted;
    interrupt = Interrupt{};

    for (std::size_t i = 0; i < nslots; ++i) acc.callArrays.erase(slots[i]);
    r.strayArrays = acc.callArrays.size();
    r.strayBlocks = acc.callBlocks.size();
    // What the call still holds beyond its outputs goes back to the host;
    // after an error that includes every output.
    for (std::size_t i = 0; i < nslots; ++i) {
        if (r.ok())
            r.outputs.emplace_back(slots[i]);
        else if (slots[i] && acc.arrays.count(slots[i]))
            acc.callArrays.insert(slots[i]);
    }
    std::vector<const mxArray*> stray(acc.callArrays.begin(), acc.callArrays.end());
    for (const mxArray* a : stray)
        if (acc.arrays.count(a)) mxDestroyArray(const_cast<mxArray*>(a));
    std::vector<void*> blocks(acc.callBlocks.begin(), acc.callBlocks.end());
    for (void* p : blocks) mxFree(p);
    acc.callArrays.clear();
    acc.callBlocks.clear();
    return r;
}

}  // namespace standin
