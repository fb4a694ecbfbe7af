# macOS with Debian's clang and ld64.lld, without Apple's SDK, for one
# architecture: MACOS_ARCH x86_64 (macOS 10.15 on, .mexmaci64) or arm64
# (Apple silicon, macOS 11 on, the first to run there: .mexmaca64). Nothing
# else differs between the two. The LLVM version is the one
# scripts/tool-versions picks for this release (LLVM_VERSION, if given,
# overrides it).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=platforms/toolchains/macos.cmake -DMACOS_ARCH=arm64 ...
#
# Headers: libc++'s (Debian's libc++-N-dev) over the C library headers of a
# Linux of the same architecture, which stand in for the SDK's (the
# machine's own for x86_64, those of Debian's aarch64 cross compiler for
# arm64), with the few stand-ins of platforms/macos/include in front of
# them. Linking: the stand-in libmx and libmex are real dylibs built here, so
# every host operation a plug-in uses is bound to them at link time; the
# system libraries (libSystem, libc++) are not here, so their symbols are
# left to lookup at load time.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MACOS_ARCH LLVM_VERSION)
if(MACOS_ARCH STREQUAL "x86_64")
  set(_min 10.15)
  set(_darwin 19.0)  # Darwin 19: macOS 10.15
  set(_libc /usr/include/x86_64-linux-gnu)
elseif(MACOS_ARCH STREQUAL "arm64")
  set(_min 11.0)
  set(_darwin 20.0)  # Darwin 20: macOS 11
  set(_libc /usr/aarch64-linux-gnu/include)
else()
  message(FATAL_ERROR "MACOS_ARCH must be x86_64 or arm64, not '${MACOS_ARCH}'")
endif()
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION ${_darwin})
set(CMAKE_SYSTEM_PROCESSOR ${MACOS_ARCH})
set(CMAKE_OSX_ARCHITECTURES ${MACOS_ARCH})
set(CMAKE_OSX_DEPLOYMENT_TARGET ${_min})
set(CMAKE_OSX_SYSROOT "" CACHE PATH "No SDK: the headers of a Linux of the same architecture stand in")

if(NOT LLVM_VERSION)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../../scripts/tool-versions llvm
    OUTPUT_VARIABLE LLVM_VERSION ERROR_VARIABLE _err RESULT_VARIABLE _rc
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_rc)
    message(FATAL_ERROR "${_err}")
  endif()
endif()
set(MACOS_TARGET ${MACOS_ARCH}-apple-macos${_min})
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
# what the SDK's declare by default (posix_memalign and the like). For arm64
# the cross compiler's headers replace the machine's altogether
# (-nostdlibinc), so that nothing of x86-64 is seen.
set(_shim ${CMAKE_CURRENT_LIST_DIR}/../macos/include)
set(_c "-U__nonnull -D_GNU_SOURCE -isystem ${_shim} -isystem ${_libc}")
if(MACOS_ARCH STREQUAL "arm64")
  string(PREPEND _c "-nostdlibinc ")
endif()
set(CMAKE_C_FLAGS_INIT "${_c}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem /usr/lib/llvm-${LLVM_VERSION}/include/c++/v1 ${_c}")

set(_ld "-fuse-ld=lld -nostdlib -Wl,-undefined,dynamic_lookup -Wno-unused-command-line-argument")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_ld}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_ld}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_ld}")
