# flowPartition through the stand-in host against Boost's max-flow methods
# (Debian libboost-graph-dev, headers only) and LEMON's Preflow (Debian
# liblemon-dev), in this benchmark only, the plain procedure
# (flow/tests/reference_flow.h) and the engines alone, on the same matrices
# in the same run.
# Boost's own package configuration, not CMake's old FindBoost module
# (removed in CMake 4).
if(POLICY CMP0167)
  cmake_policy(SET CMP0167 NEW)
endif()
find_package(Boost 1.74)
find_package(lemon CONFIG QUIET)
if(Boost_FOUND AND lemon_FOUND)
  mex_benchmark(flow_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/flow_bench.cpp
    LIBRARIES flow_kernel Boost::boost ${LEMON_LIBRARIES}
    PLUGINS flowPartition)
  target_include_directories(flow_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../flow/tests)
  target_include_directories(flow_bench SYSTEM PRIVATE ${LEMON_INCLUDE_DIRS})
  # Boost's graph headers trip this g++ warning in their own iterators.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(flow_bench PRIVATE -Wno-maybe-uninitialized)
  endif()
else()
  message(STATUS "flow_bench skipped: Boost (libboost-graph-dev) or LEMON (liblemon-dev) not found")
endif()
