# One place for the flags every target of the suite gets: C++20, the warning
# set, and the sanitizers when ZR_SANITIZE is on.
function(zr_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O2 reports overlapping copies inside std::string's own
  # char_traits for ordinary string code (a false positive of that release);
  # AddressSanitizer checks real overlaps at run time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(ZR_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# A library of the suite: the common flags, and an include root of its own
# that holds one link, <root>/<folder> -> the library's source folder. A
# library sees its own headers and, through the libraries it links, those of
# the layers below it; an include of a layer above fails to compile.
function(zr_library target folder)
  zr_target(${target})
  set(root "${PROJECT_BINARY_DIR}/include_roots/${target}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# The folder of real archives and board files the tests read: -DZR_TESTDATA_DIR,
# else $ZR_TESTDATA at configure time, else testdata/ in the tree, else the
# shared folder beside the tree.
if(NOT DEFINED ZR_TESTDATA_DIR)
  if(DEFINED ENV{ZR_TESTDATA} AND NOT "$ENV{ZR_TESTDATA}" STREQUAL "")
    set(zr_testdata_default "$ENV{ZR_TESTDATA}")
  elseif(EXISTS "${PROJECT_SOURCE_DIR}/testdata")
    set(zr_testdata_default "${PROJECT_SOURCE_DIR}/testdata")
  else()
    set(zr_testdata_default "${PROJECT_SOURCE_DIR}/../shared/testdata")
  endif()
  set(ZR_TESTDATA_DIR "${zr_testdata_default}" CACHE PATH "Real archives and board files for the tests")
endif()

# The flags of test code: the common ones, the whole tree on the include
# path, GoogleTest and GoogleMock.
function(zr_test_flags target)
  zr_target(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
  # GCC 12 with optimisation reports out-of-bounds copies and reads inside
  # std::string for plain concatenations of test strings (a known false
  # positive of that release); the library code keeps these warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  # In an optimised build the code under test keeps the build's level; the
  # tests' own sources, long and run once, are not optimised, which more
  # than halves their compile time.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The precompiled header every test executable shares (zr_test_pch, made in
# tests/): GoogleTest, GoogleMock and the standard headers most tests
# include, parsed once per build instead of once per test source.
set(zr_test_pch_headers
  <gmock/gmock.h> <gtest/gtest.h>
  <algorithm> <chrono> <filesystem> <fstream> <functional> <map> <memory>
  <random> <set> <sstream> <string> <string_view> <thread> <utility> <vector>)

# A test executable of the suite, registered with CTest. Tests may include
# any header of the tree. zr_test(name [SLOW] sources...): SLOW marks an
# executable with tests of seconds, which CTest then starts first, so that
# no long test is left running alone at the end of a parallel run (a fresh
# build has no CTest timings of its own to go by).
function(zr_test target)
  cmake_parse_arguments(PARSE_ARGV 1 zr "SLOW" "" "")
  add_executable(${target} ${zr_UNPARSED_ARGUMENTS})
  zr_test_flags(${target})
  target_link_libraries(${target} PRIVATE zr_test_support GTest::gtest_main)
  target_precompile_headers(${target} REUSE_FROM zr_test_pch)
  # The sources are compiled in batches of up to eight, one translation
  # unit each, so that what they share (GoogleTest's and the standard
  # library's templates) is compiled once per batch instead of once per
  # source. A source whose own helpers clash with another's is compiled
  # alone: set_source_files_properties(x.cpp PROPERTIES
  # SKIP_UNITY_BUILD_INCLUSION ON) beside the target.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(cost)
  if(zr_SLOW)
    set(cost COST 100)
  endif()
  # One variable only: the properties reach CTest as a flat list, where a
  # second one would be taken for a property's name (and the properties
  # after it lost). The test data folder is compiled into the test helpers.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TZ=UTC" ${cost})
endfunction()
