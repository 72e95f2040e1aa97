# Unit tests of the small tools' logic and of their in-process runs.
zr_test(tools_tools_tests
  ${CMAKE_CURRENT_LIST_DIR}/menu_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/old_area_record_test.cpp
)
target_link_libraries(tools_tools_tests PRIVATE zr_tools)
