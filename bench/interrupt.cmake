# The cost of the interrupt checks: each plug-in with long loops is built a
# second time with the checks compiled out (-DINTERRUPT_POLLS=0, kernel
# included) into build/mex-nopoll, and the benchmark times whole calls of
# both builds, alternately, on the same inputs.
set(NOPOLL_DIR ${CMAKE_BINARY_DIR}/mex-nopoll)

function(nopoll_plugin name)
  set(kernel_dir ${CMAKE_SOURCE_DIR}/${PLUGIN_${name}_FOLDER})
  add_library(${name}_nopoll MODULE ${PLUGIN_${name}_GATEWAY} ${PLUGIN_${name}_KERNEL} ${MEXTOOLBOX_HOST_SOURCES})
  target_include_directories(${name}_nopoll PRIVATE ${MEXAPI_DIR} ${kernel_dir})
  target_compile_definitions(${name}_nopoll PRIVATE MEXAPI_HOST_STANDIN=1 INTERRUPT_POLLS=0)
  target_link_libraries(${name}_nopoll PRIVATE mx mex ut)
  target_link_options(${name}_nopoll PRIVATE -Wl,--version-script=${MEXAPI_DIR}/plugin.map)
  set_target_properties(${name}_nopoll PROPERTIES PREFIX "" SUFFIX ".mexa64" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${NOPOLL_DIR})
endfunction()

foreach(p flowPartition listSubsets groupIsoFit matrixMagnitude commonFactors)
  nopoll_plugin(${p})
endforeach()

mex_benchmark(interrupt_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/interrupt_bench.cpp
  PLUGINS flowPartition listSubsets groupIsoFit matrixMagnitude commonFactors)
target_compile_definitions(interrupt_bench PRIVATE NOPOLL_PLUGIN_DIR="${NOPOLL_DIR}")
# The flow kernels too, for the longest stretch of a push-relabel call
# without a look at the interrupt.
target_link_libraries(interrupt_bench PRIVATE flow_kernel)
target_include_directories(interrupt_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../flow/tests)
foreach(p flowPartition listSubsets groupIsoFit matrixMagnitude commonFactors)
  add_dependencies(interrupt_bench ${p}_nopoll)
endforeach()
