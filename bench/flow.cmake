# flowPartition through the stand-in host against the plain procedure
# (flow/tests/reference_flow.h) run on the same matrices in the same run.
mex_benchmark(flow_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/flow_bench.cpp
  LIBRARIES flow_kernel
  PLUGINS flowPartition)
target_include_directories(flow_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../flow/tests)
