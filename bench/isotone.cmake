# groupIsoFit through the stand-in host against a plain copy of b into a new
# output vector, timed in the same iterations.
mex_benchmark(isotone_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/isotone_bench.cpp
  PLUGINS groupIsoFit)
