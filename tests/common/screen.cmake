# Tests of the message line and the full-screen exit steps.
zr_test(screen_common_tests
  ${CMAKE_CURRENT_LIST_DIR}/message_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_screen_exit_test.cpp
)
target_link_libraries(screen_common_tests PRIVATE zr_common)
