// Inside libmx: the accounting of arrays and allocator blocks, the allocation
// limit and the simulated interrupt, shared by the array interface (mx.cpp),
// the host call (plugin.cpp), the errors (raise.cpp) and the controls of
// host.h (host.cpp). Plug-ins and tests see this state through host.h only.
#ifndef STANDIN_ACCOUNT_H
#define STANDIN_ACCOUNT_H

#include "mex.h"

#include <csetjmp>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace libmx {

struct Account {
    std::unordered_set<const mxArray*> arrays;
    std::unordered_map<void*, std::size_t> blocks;
    bool inCall = false;
    std::unordered_set<const mxArray*> callArrays;  // created during the current call
    std::unordered_set<void*> callBlocks;
    // Bytes of array data and blocks the current call holds (each buffer the
    // call created, by its size) and the most it held at once.
    std::unordered_map<void*, std::size_t> callStorage;
    std::size_t callBytes = 0, callPeak = 0;
    std::size_t failAt = 0;  // 0: never
    std::size_t limit = 0;
    std::string printed;
    // The error that ends the current call (raise.h), and where the host's
    // call lands when its errors leave by jump (null: they unwind).
    std::string errorIdentifier, errorMessage;
    std::jmp_buf* landing = nullptr;
};

Account& account();

// ---- the simulated interrupt (utIsInterruptPending)
struct Interrupt {
    std::size_t after = 0;  // the poll of the next call that reports it; 0: none
    std::size_t polls = 0;  // polls in the current call
    bool pending = false;
};

Interrupt& interruptState();

// Largest total of bytes one array or block may take (setAllocationLimit;
// by default the machine's physical memory).
std::size_t limit();

}  // namespace libmx

#endif
