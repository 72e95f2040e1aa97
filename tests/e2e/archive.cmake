# End-to-end runs of the built zrl over an area that holds archives.
zr_test(archive_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/archive_e2e_test.cpp)
target_link_libraries(archive_e2e_tests PRIVATE zr_common)
target_compile_definitions(archive_e2e_tests PRIVATE
  ZRL_EXE="$<TARGET_FILE:zrl>"
  ARCHIVE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/archive/data")
add_dependencies(archive_e2e_tests zrl)
