# norvi_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library whose headers are included by their path from the repository root
# ("core/json/value.hpp").
function(norvi_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# norvi_tests(<target> SOURCES ... [DEPS ...])
# A GoogleTest program whose tests CTest discovers. In the sanitized tree the test sources
# themselves are compiled without optimisation: they are mostly tables and GoogleTest's macros,
# whose optimisation costs nearly half of the whole build and buys the test run almost nothing,
# while the libraries they test keep the tree's optimisation.
# The sources are compiled a few at a time as one unit (a unity build), which reads the shared
# headers (GoogleTest, the standard library, the tested libraries') once per batch rather than
# once per file. Names at file level in the test sources of one program, in anonymous namespaces
# too, must therefore differ from file to file; what several files need goes in a shared
# test-support header.
function(norvi_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # GoogleTest's headers come first in every batch, before any source's using-directives.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8
    UNITY_BUILD_CODE_BEFORE_INCLUDE "#include <gmock/gmock.h>")
  if(NORVI_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "NORVI_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
