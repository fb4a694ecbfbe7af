# Linux arm64 (aarch64) with Debian's cross compiler (g++-aarch64-linux-gnu,
# gfortran-aarch64-linux-gnu for LAPACK). Its C library and runtimes are in
# /usr/aarch64-linux-gnu, where qemu-aarch64 -L finds them too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_PREFIX}-g++)
set(CMAKE_Fortran_COMPILER ${CROSS_PREFIX}-gfortran)
set(CMAKE_AR ${CROSS_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CROSS_PREFIX}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs are run by platforms/check-all under this emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${CROSS_PREFIX})
