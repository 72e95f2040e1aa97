# Tests of the archive reader: one file per group of formats, the real
# archives of the shared test data, the truncation and mutation check, the
# read-counting checks, and the door's in-archive listing. The real archives
# are found through ZR_TESTDATA, else where the build was configured to look.
if(DEFINED ZR_TESTDATA_DIR)
  set(zr_archive_testdata "${ZR_TESTDATA_DIR}")
else()
  set(zr_archive_testdata "${PROJECT_SOURCE_DIR}/../shared/testdata")
endif()
zr_test(archive_reader_tests
  ${CMAKE_CURRENT_LIST_DIR}/arc_zip_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zoo_lzh_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dwc_md_lbr_test.cpp
)
target_compile_definitions(archive_reader_tests PRIVATE ZR_TESTDATA_DEFAULT="${zr_archive_testdata}")
target_link_libraries(archive_reader_tests PRIVATE zr_archive)

zr_test(archive_real_tests ${CMAKE_CURRENT_LIST_DIR}/real_archives_test.cpp)
target_compile_definitions(archive_real_tests PRIVATE ZR_TESTDATA_DEFAULT="${zr_archive_testdata}")
target_link_libraries(archive_real_tests PRIVATE zr_archive)
target_compile_definitions(archive_real_tests PRIVATE ZR_ARCHIVE_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")

zr_test(archive_listing_tests ${CMAKE_CURRENT_LIST_DIR}/in_archive_listing_test.cpp)
target_compile_definitions(archive_listing_tests PRIVATE ZR_TESTDATA_DEFAULT="${zr_archive_testdata}")
target_link_libraries(archive_listing_tests PRIVATE zr_finder)

zr_test(archive_hostile_tests
  ${CMAKE_CURRENT_LIST_DIR}/robustness_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_count_test.cpp
)
target_compile_definitions(archive_hostile_tests PRIVATE ZR_TESTDATA_DEFAULT="${zr_archive_testdata}")
target_link_libraries(archive_hostile_tests PRIVATE zr_archive)

# Benchmarks (when Google Benchmark is installed): not part of the test run.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(archive_bench ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp)
  zr_target(archive_bench)
  target_include_directories(archive_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(archive_bench PRIVATE zr_archive zr_test_support benchmark::benchmark)
endif()
