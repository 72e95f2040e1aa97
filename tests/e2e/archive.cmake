# End-to-end runs of the built zrl over an area that holds archives.
if(DEFINED ZR_TESTDATA_DIR)
  set(zr_archive_e2e_testdata "${ZR_TESTDATA_DIR}")
else()
  set(zr_archive_e2e_testdata "${PROJECT_SOURCE_DIR}/../shared/testdata")
endif()
zr_test(archive_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/archive_e2e_test.cpp)
target_link_libraries(archive_e2e_tests PRIVATE zr_common)
target_compile_definitions(archive_e2e_tests PRIVATE
  ZRL_EXE="$<TARGET_FILE:zrl>"
  ARCHIVE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/archive/data"
  ZR_TESTDATA_DEFAULT="${zr_archive_e2e_testdata}")
add_dependencies(archive_e2e_tests zrl)
