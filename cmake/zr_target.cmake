# One place for the flags every target of the suite gets: C++20, the warning
# set, and the sanitizers when ZR_SANITIZE is on.
function(zr_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZR_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# A test executable of the suite, registered with CTest.
function(zr_test target)
  add_executable(${target} ${ARGN})
  zr_target(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE zr_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TZ=UTC;ZR_TESTDATA=${PROJECT_SOURCE_DIR}/../shared/testdata")
endfunction()
