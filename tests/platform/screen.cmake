# Tests of the screen, keys, editors and tones.
zr_test(screen_platform_tests
  ${CMAKE_CURRENT_LIST_DIR}/screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_editor_test.cpp
)
target_link_libraries(screen_platform_tests PRIVATE zr_platform)
