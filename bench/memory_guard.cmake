# The memory guard's reading of the available memory against small whole
# calls through the stand-in host, in the same run.
mex_benchmark(memory_guard_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/memory_guard_bench.cpp
  PLUGINS listSubsets matrixMagnitude)
