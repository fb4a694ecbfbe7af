# macOS x86-64 with Debian's clang and ld64.lld, without Apple's SDK. The
# LLVM version is the one scripts/tool-versions picks for this release
# (LLVM_VERSION, if given, overrides it).
#
# Headers: libc++'s (Debian's libc++-N-dev) over the machine's C library
# headers, which stand in for the SDK's, with the few stand-ins of
# platforms/macos/include in front of them. Linking: the stand-in libmx and
# libmex are real dylibs built here, so every host operation a plug-in uses is
# bound to them at link time; the system libraries (libSystem, libc++) are not
# here, so their symbols are left to lookup at load time.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 19.0)  # Darwin 19: macOS 10.15
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_OSX_ARCHITECTURES x86_64)
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.15)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "No SDK: the machine's headers stand in")

if(NOT LLVM_VERSION)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../../scripts/tool-versions llvm
    OUTPUT_VARIABLE LLVM_VERSION ERROR_VARIABLE _err RESULT_VARIABLE _rc
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_rc)
    message(FATAL_ERROR "${_err}")
  endif()
endif()
set(MACOS_TARGET x86_64-apple-macos10.15)
set(CMAKE_C_COMPILER clang-${LLVM_VERSION})
set(CMAKE_CXX_COMPILER clang++-${LLVM_VERSION})
set(CMAKE_C_COMPILER_TARGET ${MACOS_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${MACOS_TARGET})
set(CMAKE_AR llvm-ar-${LLVM_VERSION} CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-${LLVM_VERSION} CACHE FILEPATH "")
set(CMAKE_INSTALL_NAME_TOOL /bin/true CACHE FILEPATH "")

# Without an SDK nothing links against libSystem: compiler checks build
# static libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# clang defines __nonnull for Apple's nullability spelling; the C library
# headers used here define their own. _GNU_SOURCE makes those headers declare
# what the SDK's declare by default (posix_memalign and the like).
set(_shim ${CMAKE_CURRENT_LIST_DIR}/../macos/include)
set(_inc "-nostdinc++ -isystem /usr/lib/llvm-${LLVM_VERSION}/include/c++/v1 -isystem ${_shim} -isystem /usr/include/x86_64-linux-gnu -U__nonnull -D_GNU_SOURCE")
set(CMAKE_C_FLAGS_INIT "-U__nonnull -D_GNU_SOURCE -isystem ${_shim} -isystem /usr/include/x86_64-linux-gnu")
set(CMAKE_CXX_FLAGS_INIT "${_inc}")

set(_ld "-fuse-ld=lld -nostdlib -Wl,-undefined,dynamic_lookup -Wno-unused-command-line-argument")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_ld}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_ld}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_ld}")

