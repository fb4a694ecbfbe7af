# fullSpectrum and blockSpectrum through the stand-in host, each against the
# same LAPACK driver called directly from C++ on the same data in the same
# run. The library's thread count comes from OPENBLAS_NUM_THREADS.
mex_benchmark(spectrum_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spectrum_bench.cpp
  LIBRARIES spectrum_kernels
  PLUGINS fullSpectrum blockSpectrum)

# The thread-count rule: own choice against forced counts, idle and under a
# background load that the program starts and stops (a few minutes).
mex_benchmark(spectrum_threads_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spectrum_threads_bench.cpp
  LIBRARIES spectrum_kernels
  PLUGINS fullSpectrum selectSpectrum blockSpectrum)
