# mex_plugin(<name> [LIBRARIES <kernel libraries>])
# mex_plugin(<name> SOURCES <sources> [LIBRARIES <libraries>])   (test plug-ins)
#
# Builds the one gateway twice: <name>.mexa64 against the stand-in host in
# build/mex (target <name>_mex) and, when Octave is found, <name>.mex against
# Octave in build/octave with its help file beside it (target <name>_octave).
# A toolbox plug-in takes its gateway from its row of plugins.tsv
# (cmake/Plugins.cmake); only a plug-in without a row (the host's probe) names
# its SOURCES. Both get the host sources of the table's row *.

set(MEXAPI_DIR ${CMAKE_CURRENT_LIST_DIR}/../host)
get_filename_component(MEXAPI_DIR ${MEXAPI_DIR} ABSOLUTE)
set(MEXTOOLBOX_HELP_DIR ${CMAKE_CURRENT_LIST_DIR}/../toolbox)

if(MEXTOOLBOX_OCTAVE)
  find_program(MKOCTFILE mkoctfile)
  find_program(OCTAVE_CLI octave-cli)
  if(NOT MKOCTFILE OR NOT OCTAVE_CLI)
    message(FATAL_ERROR "Octave not found: run scripts/install-deps (or configure with -DMEXTOOLBOX_OCTAVE=OFF)")
  endif()
  execute_process(COMMAND ${MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE _inc OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE OCTAVE_LIBDIR OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(_inc UNIX_COMMAND "${_inc}")
  set(OCTAVE_INCLUDE_DIRS "")
  foreach(flag ${_inc})
    string(REGEX REPLACE "^-I" "" d "${flag}")
    list(APPEND OCTAVE_INCLUDE_DIRS "${d}")
  endforeach()
endif()

function(mex_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(name IN_LIST MEXTOOLBOX_PLUGINS)
    if(P_SOURCES)
      message(FATAL_ERROR "mex_plugin(${name}): its sources are those of its row in ${MEXTOOLBOX_PLUGIN_TABLE}, not SOURCES")
    endif()
    set(P_SOURCES ${PLUGIN_${name}_GATEWAY})
  elseif(NOT P_SOURCES)
    message(FATAL_ERROR "mex_plugin(${name}) in ${CMAKE_CURRENT_LIST_FILE}: ${name} has no row in ${MEXTOOLBOX_PLUGIN_TABLE}")
  endif()
  set_property(GLOBAL APPEND PROPERTY MEX_PLUGINS ${name})
  set(plugin_map ${MEXAPI_DIR}/plugin.map)

  add_library(${name}_mex MODULE ${P_SOURCES} ${MEXTOOLBOX_HOST_SOURCES})
  target_include_directories(${name}_mex PRIVATE ${MEXAPI_DIR})
  target_compile_definitions(${name}_mex PRIVATE MEXAPI_HOST_STANDIN=1)
  target_link_libraries(${name}_mex PRIVATE ${P_LIBRARIES} mx mex ut)
  target_link_options(${name}_mex PRIVATE -Wl,--version-script=${plugin_map} -Wl,--no-undefined)
  set_target_properties(${name}_mex PROPERTIES PREFIX "" SUFFIX ".mexa64" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${MEX_DIR} LINK_DEPENDS ${plugin_map})

  if(MEXTOOLBOX_OCTAVE)
    add_library(${name}_octave MODULE ${P_SOURCES} ${MEXTOOLBOX_HOST_SOURCES})
    target_include_directories(${name}_octave PRIVATE ${MEXAPI_DIR})
    target_include_directories(${name}_octave SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIRS})
    target_compile_definitions(${name}_octave PRIVATE MEXAPI_HOST_OCTAVE=1)
    target_link_directories(${name}_octave PRIVATE ${OCTAVE_LIBDIR})
    target_link_libraries(${name}_octave PRIVATE ${P_LIBRARIES} octinterp octave)
    target_link_options(${name}_octave PRIVATE -Wl,--version-script=${plugin_map})
    set_target_properties(${name}_octave PROPERTIES PREFIX "" SUFFIX ".mex" OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY ${OCTAVE_DIR} LINK_DEPENDS ${plugin_map})
    set(help ${MEXTOOLBOX_HELP_DIR}/${name}.m)
    if(EXISTS ${help})
      add_custom_command(TARGET ${name}_octave POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help} ${OCTAVE_DIR}/${name}.m)
    endif()
  endif()
endfunction()

# mex_plugin_from_table(<name>): a row of plugins.tsv that its folder's
# CMakeLists.txt does not build (or a folder without one) is built from the
# row alone: its kernel sources as the library <name>_kernel, and for a row
# that needs LAPACK the eigen kernels' library (binding, error handler).
function(mex_plugin_from_table name)
  mextoolbox_kernel_sources(sources ${name})
  set(libs "")
  if(sources)
    add_library(${name}_kernel STATIC ${sources})
    target_include_directories(${name}_kernel PUBLIC ${MEXAPI_DIR}/../${PLUGIN_${name}_FOLDER})
    list(APPEND libs ${name}_kernel)
  endif()
  if(PLUGIN_${name}_LAPACK)
    list(APPEND libs spectrum_kernels)
  endif()
  mex_plugin(${name} LIBRARIES ${libs})
  target_include_directories(${name}_mex PRIVATE ${MEXAPI_DIR}/../${PLUGIN_${name}_FOLDER})
  if(TARGET ${name}_octave)
    target_include_directories(${name}_octave PRIVATE ${MEXAPI_DIR}/../${PLUGIN_${name}_FOLDER})
  endif()
  if(PLUGIN_${name}_LAPACK)
    foreach(t ${name}_mex ${name}_octave)
      if(TARGET ${t})
        target_link_options(${t} PRIVATE -Wl,--exclude-libs,ALL)
      endif()
    endforeach()
  endif()
endfunction()

# mex_gtest(<target> SOURCES <files> [LIBRARIES <libs>] [PLUGINS <plugin names>]
#           [FUNCTIONS <toolbox functions>] [TIMEOUT <seconds>])
#
# A GoogleTest executable. With PLUGINS it is a gateway test: it links the
# stand-in host, finds the plug-ins in build/mex and is built after them.
# FUNCTIONS names the toolbox functions its tests cover; they prefix every
# CTest name (flowPartition.<Suite>.<Test>), so `ctest -R <function>` runs
# every test of a function. TIMEOUT bounds each of its tests (CTest's TIMEOUT).
function(mex_gtest target)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBRARIES;PLUGINS;FUNCTIONS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gtest_main)
  if(T_PLUGINS)
    target_link_libraries(${target} PRIVATE mx mex)
    target_include_directories(${target} PRIVATE ${MEXAPI_DIR} ${MEXAPI_DIR}/testing)
    target_compile_definitions(${target} PRIVATE STANDIN_PLUGIN_DIR="${MEX_DIR}")
    foreach(p ${T_PLUGINS})
      add_dependencies(${target} ${p}_mex)
    endforeach()
  endif()
  set(prefix "")
  foreach(f ${T_FUNCTIONS})
    string(APPEND prefix "${f}.")
  endforeach()
  set(properties "")
  if(T_TIMEOUT)
    set(properties PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}" ${properties})
endfunction()

# octave_test(<name> <script.m>): runs the script in octave-cli with the
# Octave plug-ins on the path; any error fails the test.
function(octave_test name script)
  if(NOT MEXTOOLBOX_OCTAVE)
    return()
  endif()
  get_filename_component(script ${script} ABSOLUTE)
  set(helpers ${MEXAPI_DIR}/../tests/octave)
  add_test(NAME octave.${name}
    COMMAND ${OCTAVE_CLI} --norc --quiet --no-history --no-window-system
      --eval "addpath('${OCTAVE_DIR}'); addpath('${helpers}'); run_octave_test('${script}');")
  set_tests_properties(octave.${name} PROPERTIES TIMEOUT 600)
endfunction()
