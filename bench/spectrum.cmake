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

# selectSpectrum's phases (dsytrd, dstebz, dstein, dormtr) with the old and
# the new workspace, on 4 KB and huge pages; bench/spectrum_phases.py times
# the same phases of numpy's library.
add_executable(spectrum_phases ${CMAKE_CURRENT_SOURCE_DIR}/spectrum_phases.cpp)
target_link_libraries(spectrum_phases PRIVATE spectrum_kernels)
