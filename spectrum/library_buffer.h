// Whether the library of this plug-in has its first buffer. The library maps
// that buffer when the plug-in loads; where it could not (too little memory
// then, as under a tight `ulimit -v`), the plug-in went on with a stand-in
// that must never be used, and library_bytes reports more than any memory
// (UINT64_MAX), so that the memory guard would refuse every call. The
// gateways ask first and refuse with a message of their own that says what
// happened and what mends it: unloading the plug-in (clear <name>) and
// loading it again with more memory available.
#ifndef SPECTRUM_LIBRARY_BUFFER_H
#define SPECTRUM_LIBRARY_BUFFER_H

#include "threads/lapack_threads.h"

#include <cstdint>

namespace spectrum {

inline bool library_without_buffer() { return lapack_threads::library_bytes(1) == UINT64_MAX; }

}  // namespace spectrum

#endif
