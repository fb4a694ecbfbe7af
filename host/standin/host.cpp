// libmx of the stand-in host: the controls and counts of host.h that tests
// use around their calls (the host call itself is in plugin.cpp).
#include "host.h"

#include "account.h"

#include <cstdlib>
#include <string>

namespace standin {

std::string takePrinted() {
    std::string s;
    s.swap(libmx::account().printed);
    return s;
}

std::size_t liveArrays() { return libmx::account().arrays.size(); }
std::size_t liveBlocks() { return libmx::account().blocks.size(); }
void failAllocation(std::size_t n) { libmx::account().failAt = n; }
void interruptAfterPolls(std::size_t n) { libmx::interruptState().after = n; }

void setAllocationLimit(std::size_t bytes) { libmx::account().limit = bytes; }
std::size_t allocationLimit() { return libmx::limit(); }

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
