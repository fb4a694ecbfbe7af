# fullSpectrum and blockSpectrum through the stand-in host, each against the
# same LAPACK driver called directly from C++ on the same data in the same
# run. The library's thread count comes from OPENBLAS_NUM_THREADS.
mex_benchmark(spectrum_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spectrum_bench.cpp
  LIBRARIES spectrum_kernels
  PLUGINS fullSpectrum blockSpectrum)

# The thread-count rule: own choice against forced counts, idle and under a
# background load that the program starts and stops (a few minutes): busy
# loops, or scripts/bursty-load (mode bursty).
mex_benchmark(spectrum_threads_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spectrum_threads_bench.cpp
  LIBRARIES spectrum_kernels
  PLUGINS fullSpectrum selectSpectrum blockSpectrum)
# Its bursty mode runs scripts/bursty-load from the source tree.
target_compile_definitions(spectrum_threads_bench PRIVATE MEXTOOLBOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# selectSpectrum's phases (dsytrd, dstebz, dstein, dormtr) with the old and
# the new workspace, on 4 KB and huge pages; bench/spectrum_phases.py times
# the same phases of numpy's library.
add_executable(spectrum_phases ${CMAKE_CURRENT_SOURCE_DIR}/spectrum_phases.cpp)
target_link_libraries(spectrum_phases PRIVATE spectrum_kernels)

# fullSpectrum on this platform's plug-in, plain main (it builds for Windows
# too, platforms/cross): bench/release_lapack compares the Linux plug-in with
# the Windows one under wine over the reference LAPACK built here.
add_executable(release_lapack_bench ${CMAKE_CURRENT_SOURCE_DIR}/release_lapack.cpp)
target_link_libraries(release_lapack_bench PRIVATE mx mex)
target_include_directories(release_lapack_bench PRIVATE ${MEXAPI_DIR} ${MEXAPI_DIR}/testing)
target_compile_definitions(release_lapack_bench PRIVATE STANDIN_PLUGIN_DIR="${MEX_DIR}")
add_dependencies(release_lapack_bench fullSpectrum_mex)

# selectSpectrum's dsyevx and fullSpectrum's dsyevd alone, in the plug-ins'
# library, on a matrix from a file: the "alone" side of
# bench/spectrum_call_profile.
add_executable(spectrum_call_alone ${CMAKE_CURRENT_SOURCE_DIR}/spectrum_call_alone.cpp)
target_link_libraries(spectrum_call_alone PRIVATE spectrum_kernels)
