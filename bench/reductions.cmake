# matrixMagnitude and commonFactors through the stand-in host, each against a
# plain loop over the same data in the same run.
mex_benchmark(reductions_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reductions_bench.cpp
  PLUGINS matrixMagnitude commonFactors)
# The reference loops are compiled like the kernels (cmake/BuildFlags.cmake):
# no contraction, no fast-math, so the comparison is loop against loop.
