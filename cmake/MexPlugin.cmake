# mex_plugin(<name> SOURCES <gateway sources> [LIBRARIES <kernel libraries>])
#
# Builds the one gateway twice: <name>.mexa64 against the stand-in host in
# build/mex (target <name>_mex) and, when Octave is found, <name>.mex against
# Octave in build/octave with its help file beside it (target <name>_octave).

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
  set_property(GLOBAL APPEND PROPERTY MEX_PLUGINS ${name})
  set(plugin_map ${MEXAPI_DIR}/plugin.map)

  add_library(${name}_mex MODULE ${P_SOURCES} ${MEXAPI_DIR}/entry.cpp)
  target_include_directories(${name}_mex PRIVATE ${MEXAPI_DIR})
  target_compile_definitions(${name}_mex PRIVATE MEXAPI_HOST_STANDIN=1)
  target_link_libraries(${name}_mex PRIVATE ${P_LIBRARIES} mx mex ut)
  target_link_options(${name}_mex PRIVATE -Wl,--version-script=${plugin_map} -Wl,--no-undefined)
  set_target_properties(${name}_mex PROPERTIES PREFIX "" SUFFIX ".mexa64" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${MEX_DIR} LINK_DEPENDS ${plugin_map})

  if(MEXTOOLBOX_OCTAVE)
    add_library(${name}_octave MODULE ${P_SOURCES} ${MEXAPI_DIR}/entry.cpp)
    target_include_directories(${name}_octave PRIVATE ${MEXAPI_DIR} ${OCTAVE_INCLUDE_DIRS})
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

# mex_gtest(<target> SOURCES <files> [LIBRARIES <libs>] [PLUGINS <plugin names>])
#
# A GoogleTest executable. With PLUGINS it is a gateway test: it links the
# stand-in host, finds the plug-ins in build/mex and is built after them.
function(mex_gtest target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;PLUGINS" ${ARGN})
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
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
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
