# Language and code-generation settings of every build of the toolbox, the
# native one and the cross builds of platforms/ alike. Results are fixed to
# the bit (flow values, pooled means, norms): no contraction into fused
# multiply-adds and no fast-math, anywhere.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
add_compile_options(-ffp-contract=off -Wall -Wextra)
