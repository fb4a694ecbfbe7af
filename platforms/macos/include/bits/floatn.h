/* Stands in for the C library's bits/floatn.h in the macOS cross build.

   The Linux C library headers stand in for Apple's SDK there (see
   platforms/toolchains/macos-x86_64.cmake), and this header is where they
   decide whether the compiler has a binary128 _Float128. They decide it for
   a Linux target: newer glibc (2.41 and on) says yes to any clang and then
   declares `typedef __float128 _Float128`, which clang refuses for an Apple
   target ("__float128 is not supported on this target"). Apple's SDK has no
   _Float128 at all, so the Apple build takes the answer from here, the one
   glibc gives a compiler without binary128 (and older glibc gave clang):
   no _Float128, _Float64x is long double. Nothing in this tree uses either. */
#ifndef _BITS_FLOATN_H
#define _BITS_FLOATN_H

#include <features.h>

#define __HAVE_FLOAT128 0
#define __HAVE_DISTINCT_FLOAT128 0
#define __HAVE_FLOAT64X 1
#define __HAVE_FLOAT64X_LONG_DOUBLE 1

#include <bits/floatn-common.h>

#endif /* _BITS_FLOATN_H */
