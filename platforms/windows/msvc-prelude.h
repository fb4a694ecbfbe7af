// Force-included by check-msvc before any other header. The C headers at
// hand are mingw-w64's; under _MSC_VER they spell a few attributes after the
// declarator, where only GCC accepts them. Emptied here; nothing of the
// tree's own code depends on them.
#include <_mingw.h>
// ... and define __attribute__ away, which clang's own intrinsics headers need.
#undef __attribute__
#undef __MINGW_ATTRIB_NORETURN
#define __MINGW_ATTRIB_NORETURN
#undef __MINGW_NOTHROW
#define __MINGW_NOTHROW
#undef __MINGW_ATTRIB_DEPRECATED
#define __MINGW_ATTRIB_DEPRECATED
// libstdc++'s <atomic> reads this GCC predefine, which clang leaves out for
// an MSVC target.
#ifndef __GCC_ATOMIC_TEST_AND_SET_TRUEVAL
#  define __GCC_ATOMIC_TEST_AND_SET_TRUEVAL 1
#endif
