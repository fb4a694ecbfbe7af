# matrixMagnitude and commonFactors through the stand-in host, each against a
# plain loop over the same data in the same run.
mex_benchmark(reductions_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reductions_bench.cpp
  PLUGINS matrixMagnitude commonFactors)
# The reference loops must be compiled like the kernels: no contraction, no
# fast-math, so the comparison is loop against loop.
target_compile_options(reductions_bench PRIVATE -ffp-contract=off -fno-fast-math)
