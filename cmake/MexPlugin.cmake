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
  # Octave 10 and later keep the MEX interface in liboctmex and load a .mex
  # file only if it exports __octave_mex_soversion__ equal to the soname
  # version of that library (mkoctfile --mex defines it). Both are read off
  # the installed Octave here: mkoctfile knows LIBOCTMEX from version 10 on,
  # and the library's SONAME (liboctmex.so.<n>) gives the number.
  execute_process(COMMAND ${MKOCTFILE} -p LIBOCTMEX OUTPUT_VARIABLE _octmex
    RESULT_VARIABLE _octmex_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(OCTAVE_MEX_SOVERSION "")
  if(_octmex_status EQUAL 0 AND _octmex MATCHES "octmex")
    find_program(MEXTOOLBOX_READELF readelf REQUIRED)
    execute_process(COMMAND ${MEXTOOLBOX_READELF} -d ${OCTAVE_LIBDIR}/liboctmex.so
      OUTPUT_VARIABLE _dyn RESULT_VARIABLE _dyn_status ERROR_VARIABLE _dyn_error)
    if(NOT _dyn_status EQUAL 0 OR NOT _dyn MATCHES "Library soname: \\[liboctmex\\.so\\.([0-9]+)\\]")
      message(FATAL_ERROR "Octave names liboctmex (${_octmex}) but the soname of "
        "${OCTAVE_LIBDIR}/liboctmex.so could not be read: ${_dyn_error}")
    endif()
    set(OCTAVE_MEX_SOVERSION ${CMAKE_MATCH_1})
    message(STATUS "Octave's MEX library: liboctmex.so.${OCTAVE_MEX_SOVERSION}")
  endif()
  separate_arguments(_inc UNIX_COMMAND "${_inc}")
  set(OCTAVE_INCLUDE_DIRS "")
  foreach(flag ${_inc})
    string(REGEX REPLACE "^-I" "" d "${flag}")
    list(APPEND OCTAVE_INCLUDE_DIRS "${d}")
  endforeach()
endif()

# Every test's TIMEOUT is its time on two cores times a few; builds that run
# the same tests slower (the sanitizers, memcheck) scale all of them.
if(MEXTOOLBOX_SANITIZE OR MEXTOOLBOX_FUZZ)
  set(_scale 4)
else()
  set(_scale 1)
endif()
set(MEXTOOLBOX_TEST_TIME_SCALE ${_scale} CACHE STRING "Factor applied to every test's TIMEOUT (memcheck: 15)")

# mextoolbox_timeout(<seconds> <test>...): TIMEOUT of the tests, scaled.
function(mextoolbox_timeout seconds)
  math(EXPR t "${seconds} * ${MEXTOOLBOX_TEST_TIME_SCALE}")
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${t})
endfunction()

# mextoolbox_have_thread_sanitizer(<var>): whether this compiler builds and
# links with -fsanitize=thread (for the test programs built with it beside the
# plain ones; never in the sanitizer or fuzz build, whose runtimes cannot be
# mixed with it).
function(mextoolbox_have_thread_sanitizer var)
  if(MEXTOOLBOX_SANITIZE OR MEXTOOLBOX_FUZZ)
    set(${var} FALSE PARENT_SCOPE)
    return()
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=thread)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=thread)
  check_cxx_source_compiles("int main() { return 0; }" MEXTOOLBOX_HAVE_TSAN)
  set(${var} ${MEXTOOLBOX_HAVE_TSAN} PARENT_SCOPE)
endfunction()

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
  # The run path is $ORIGIN, where the stand-in host's libraries are, not
  # this build's path, which would go into the release archive with the
  # plug-in (MATLAB has its libmx, libmex and libut loaded by then, and the
  # loader takes those by their names first).
  set_target_properties(${name}_mex PROPERTIES PREFIX "" SUFFIX ".mexa64" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${MEX_DIR} LINK_DEPENDS ${plugin_map} BUILD_RPATH_USE_ORIGIN ON)

  if(MEXTOOLBOX_OCTAVE)
    add_library(${name}_octave MODULE ${P_SOURCES} ${MEXTOOLBOX_HOST_SOURCES})
    target_include_directories(${name}_octave PRIVATE ${MEXAPI_DIR})
    target_include_directories(${name}_octave SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIRS})
    target_compile_definitions(${name}_octave PRIVATE MEXAPI_HOST_OCTAVE=1)
    target_link_directories(${name}_octave PRIVATE ${OCTAVE_LIBDIR})
    set(octave_map ${plugin_map})
    if(OCTAVE_MEX_SOVERSION)
      target_compile_definitions(${name}_octave PRIVATE MEXAPI_OCTAVE_MEX_SOVERSION=${OCTAVE_MEX_SOVERSION})
      target_link_libraries(${name}_octave PRIVATE ${P_LIBRARIES} octmex octinterp octave)
      set(octave_map ${MEXAPI_DIR}/plugin-octave.map)
    else()
      target_link_libraries(${name}_octave PRIVATE ${P_LIBRARIES} octinterp octave)
    endif()
    target_link_options(${name}_octave PRIVATE -Wl,--version-script=${octave_map})
    set_target_properties(${name}_octave PROPERTIES PREFIX "" SUFFIX ".mex" OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY ${OCTAVE_DIR} LINK_DEPENDS ${octave_map})
    # The help file (with its test blocks) beside the plug-in, copied again
    # whenever it changes.
    set(help ${MEXTOOLBOX_HELP_DIR}/${name}.m)
    if(EXISTS ${help})
      add_custom_command(OUTPUT ${OCTAVE_DIR}/${name}.m
        COMMAND ${CMAKE_COMMAND} -E make_directory ${OCTAVE_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy ${help} ${OCTAVE_DIR}/${name}.m
        DEPENDS ${help})
      add_custom_target(${name}_help ALL DEPENDS ${OCTAVE_DIR}/${name}.m)
      add_dependencies(${name}_octave ${name}_help)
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
#           [FUNCTIONS <toolbox functions>] [TIMEOUT <seconds>] [NO_JUMP_RUN])
#
# A GoogleTest executable. With PLUGINS it is a gateway test: it links the
# stand-in host, finds the plug-ins in build/mex and is built after them.
# FUNCTIONS names the toolbox functions its tests cover; they prefix every
# CTest name (flowPartition.<Suite>.<Test>), so `ctest -R <function>` runs
# every test of a function. TIMEOUT (default 60 s, a few times the longest
# case on two cores) bounds each case, so that a hang fails in minutes with
# the case's name. A gateway test also runs whole with the host's errors
# leaving by jump (<prefix><target>.errors_leave_by_jump), unless NO_JUMP_RUN.
function(mex_gtest target)
  cmake_parse_arguments(T "NO_JUMP_RUN" "TIMEOUT" "SOURCES;LIBRARIES;PLUGINS;FUNCTIONS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${MEXTOOLBOX_TEST_TIME_SCALE}")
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
  # A test that cannot do its work here (GTEST_SKIP, with its reason in the
  # output) is reported as not run, by name, rather than as passed.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}"
    PROPERTIES TIMEOUT ${T_TIMEOUT} SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  # A gateway test runs once more, whole, with the host's errors leaving by
  # jump as MATLAB's do (host/standin/host.h, errorsLeaveByJump): a gateway
  # that loses memory on an error path fails it (in the sanitizer build,
  # LeakSanitizer's report ends the program).
  if(T_PLUGINS AND NOT T_NO_JUMP_RUN AND NOT WIN32)
    add_test(NAME ${prefix}${target}.errors_leave_by_jump COMMAND ${target})
    set_tests_properties(${prefix}${target}.errors_leave_by_jump PROPERTIES
      ENVIRONMENT "STANDIN_HOST_ERRORS=jump;ASAN_OPTIONS=detect_leaks=1")
    mextoolbox_timeout(300 ${prefix}${target}.errors_leave_by_jump)
  endif()
endfunction()

# octave_builtin_tests(<function>): `test <function>` in octave-cli with the
# Octave plug-ins on the path: the test blocks of its help file, beside its
# plug-in (CTest octave.test.<function>).
function(octave_builtin_tests name)
  if(NOT MEXTOOLBOX_OCTAVE)
    return()
  endif()
  add_test(NAME octave.test.${name}
    COMMAND ${OCTAVE_CLI} --norc --quiet --no-history --no-window-system
      --eval "addpath('${OCTAVE_DIR}'); addpath('${MEXAPI_DIR}/../tests/octave'); run_builtin_tests('${name}');")
  mextoolbox_timeout(120 octave.test.${name})
endfunction()

# octave_test(<name> <script.m> [TIMEOUT <seconds>]): runs the script in
# octave-cli with the Octave plug-ins on the path; any error fails the test.
# TIMEOUT defaults to 120 s (a few times the longest script's run on two
# cores); the longer ones give their own.
function(octave_test name script)
  cmake_parse_arguments(O "" "TIMEOUT" "" ${ARGN})
  if(NOT O_TIMEOUT)
    set(O_TIMEOUT 120)
  endif()
  if(NOT MEXTOOLBOX_OCTAVE)
    return()
  endif()
  get_filename_component(script ${script} ABSOLUTE)
  set(helpers ${MEXAPI_DIR}/../tests/octave)
  add_test(NAME octave.${name}
    COMMAND ${OCTAVE_CLI} --norc --quiet --no-history --no-window-system
      --eval "addpath('${OCTAVE_DIR}'); addpath('${helpers}'); run_octave_test('${script}');")
  mextoolbox_timeout(${O_TIMEOUT} octave.${name})
endfunction()
