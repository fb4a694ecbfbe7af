/* Stands in for Apple's <xlocale.h> in the macOS cross build.

   libc++ (since LLVM 15 or so, from more of its headers) includes
   <xlocale.h> on Apple targets for the C library's functions that take an
   explicit locale. The Linux C library headers that stand in for the SDK
   here have no such header; they declare most of these functions already
   (<locale.h>, <ctype.h>, <stdlib.h>, <string.h>, <wchar.h>, <time.h> with
   _GNU_SOURCE). The rest are declared here as Apple's SDK declares them;
   like every other libSystem function, a plug-in that used one would bind it
   at load time on macOS. */
#ifndef MEXTOOLBOX_MACOS_XLOCALE_H
#define MEXTOOLBOX_MACOS_XLOCALE_H

#include <locale.h>
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <time.h>
#include <wchar.h>
#include <wctype.h>

/* glibc's <ctype.h> makes the is*_l functions macros that read the locale
   object's table; Apple's accept a null locale (the C locale, which libc++
   passes as 0). The functions, declared by <ctype.h> as well, stay. */
#undef isalnum_l
#undef isalpha_l
#undef iscntrl_l
#undef isdigit_l
#undef islower_l
#undef isgraph_l
#undef isprint_l
#undef ispunct_l
#undef isspace_l
#undef isupper_l
#undef isxdigit_l
#undef isblank_l
#undef isascii_l
#undef toascii_l

#ifdef __cplusplus
#define MEXTOOLBOX_RESTRICT __restrict
extern "C" {
#else
#define MEXTOOLBOX_RESTRICT restrict
#endif

int ___mb_cur_max_l(locale_t);
#define MB_CUR_MAX_L(loc) (___mb_cur_max_l(loc))
wint_t btowc_l(int, locale_t);
int wctob_l(wint_t, locale_t);
size_t wcsnrtombs_l(char *MEXTOOLBOX_RESTRICT, const wchar_t **MEXTOOLBOX_RESTRICT, size_t, size_t,
                    mbstate_t *MEXTOOLBOX_RESTRICT, locale_t);
size_t wcrtomb_l(char *MEXTOOLBOX_RESTRICT, wchar_t, mbstate_t *MEXTOOLBOX_RESTRICT, locale_t);
size_t mbsnrtowcs_l(wchar_t *MEXTOOLBOX_RESTRICT, const char **MEXTOOLBOX_RESTRICT, size_t, size_t,
                    mbstate_t *MEXTOOLBOX_RESTRICT, locale_t);
size_t mbrtowc_l(wchar_t *MEXTOOLBOX_RESTRICT, const char *MEXTOOLBOX_RESTRICT, size_t,
                 mbstate_t *MEXTOOLBOX_RESTRICT, locale_t);
int mbtowc_l(wchar_t *MEXTOOLBOX_RESTRICT, const char *MEXTOOLBOX_RESTRICT, size_t, locale_t);
size_t mbrlen_l(const char *MEXTOOLBOX_RESTRICT, size_t, mbstate_t *MEXTOOLBOX_RESTRICT, locale_t);
struct lconv *localeconv_l(locale_t);
size_t mbsrtowcs_l(wchar_t *MEXTOOLBOX_RESTRICT, const char **MEXTOOLBOX_RESTRICT, size_t,
                   mbstate_t *MEXTOOLBOX_RESTRICT, locale_t);
int snprintf_l(char *MEXTOOLBOX_RESTRICT, size_t, locale_t, const char *MEXTOOLBOX_RESTRICT, ...);
int asprintf_l(char **MEXTOOLBOX_RESTRICT, locale_t, const char *MEXTOOLBOX_RESTRICT, ...);
int sscanf_l(const char *MEXTOOLBOX_RESTRICT, locale_t, const char *MEXTOOLBOX_RESTRICT, ...);

#ifdef __cplusplus
}
#endif
#undef MEXTOOLBOX_RESTRICT

#endif
