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
// mingw-w64's sal.h (pulled in by <windows.h>) defines Microsoft's old
// lower-case annotations, such as __in and __out, as empty macros; libstdc++,
// which stands in here for Visual Studio's own library, uses those names for
// parameters. Visual Studio's library does not, so they are dropped here.
#include <sal.h>
#undef __bcount
#undef __deref
#undef __deref_opt_out
#undef __deref_opt_out_bcount
#undef __deref_out
#undef __deref_out_ecount
#undef __deref_out_opt
#undef __ecount
#undef __in
#undef __in_bcount
#undef __in_bcount_nz
#undef __in_bcount_z
#undef __in_ecount
#undef __in_ecount_nz
#undef __in_ecount_z
#undef __in_opt
#undef __inout
#undef __inout_bcount
#undef __inout_bcount_full
#undef __inout_bcount_nz
#undef __inout_bcount_part
#undef __inout_bcount_z
#undef __inout_ecount
#undef __inout_ecount_full
#undef __inout_ecount_nz
#undef __inout_ecount_part
#undef __inout_ecount_z
#undef __inout_opt
#undef __out
#undef __out_bcount
#undef __out_bcount_full
#undef __out_bcount_full_z
#undef __out_bcount_nz
#undef __out_bcount_part
#undef __out_bcount_part_z
#undef __out_bcount_z
#undef __out_ecount
#undef __out_ecount_full
#undef __out_ecount_full_z
#undef __out_ecount_nz
#undef __out_ecount_part
#undef __out_ecount_part_z
#undef __out_ecount_z
#undef __out_opt
#undef __range
// libstdc++'s <atomic> also reads GCC's lock-free predefines; every one of
// these types is lock-free on x86-64 (2: always).
#define __GCC_ATOMIC_BOOL_LOCK_FREE 2
#define __GCC_ATOMIC_CHAR_LOCK_FREE 2
#define __GCC_ATOMIC_CHAR16_T_LOCK_FREE 2
#define __GCC_ATOMIC_CHAR32_T_LOCK_FREE 2
#define __GCC_ATOMIC_WCHAR_T_LOCK_FREE 2
#define __GCC_ATOMIC_SHORT_LOCK_FREE 2
#define __GCC_ATOMIC_INT_LOCK_FREE 2
#define __GCC_ATOMIC_LONG_LOCK_FREE 2
#define __GCC_ATOMIC_LLONG_LOCK_FREE 2
#define __GCC_ATOMIC_POINTER_LOCK_FREE 2
