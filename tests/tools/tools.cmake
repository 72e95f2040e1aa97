# Unit tests of the small tools' logic and their runs in process.
zr_test(tools_tools_tests
  ${CMAKE_CURRENT_LIST_DIR}/menu_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/old_area_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zrb_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zrk_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zrn_run_test.cpp
)
target_link_libraries(tools_tools_tests PRIVATE zr_tools)
