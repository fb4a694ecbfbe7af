# Language and code-generation settings of every build of the toolbox, the
# native one and the cross builds of platforms/ alike. Results are fixed to
# the bit (flow values, pooled means, norms): no contraction into fused
# multiply-adds and no fast-math, anywhere. This is the one place for CMake;
# the MATLAB/Octave build script and the Octave package's Makefile it writes
# (toolbox/buildToolbox.m, cxxFlags) carry the same flags in their own form.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)

# CI builds with warnings as errors (.ci/run). Headers of other projects
# (Octave, GoogleTest, Boost) are included as system headers and stay out.
option(MEXTOOLBOX_WERROR "Treat compiler warnings as errors" OFF)
if(MEXTOOLBOX_WERROR)
  add_compile_options(-Werror)
endif()
