# Tests of the area list, the area records, the file database and FILES.BBS.
zr_test(board_common_tests
  ${CMAKE_CURRENT_LIST_DIR}/files_bbs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_counter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_rewrite_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_record_layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_input_test.cpp
)
target_link_libraries(board_common_tests PRIVATE zr_common)
# The shared test data, also when the test runs outside CTest's environment.
target_compile_definitions(board_common_tests PRIVATE
  ZR_BOARD_TESTDATA="${ZR_TESTDATA_DIR}")
