# listSubsets and listMultisets through the stand-in host, each against a
# plain std::fill of an output of the same size in the same run.
mex_benchmark(combinations_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/combinations_bench.cpp
  LIBRARIES combinations
  PLUGINS listSubsets listMultisets)
