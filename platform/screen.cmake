# Screen, keys, keyboard, editors, tones and the terminal renderer.
target_sources(zr_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp
)
target_include_directories(zr_platform PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(zr_platform PUBLIC ${CURSES_LIBRARIES})
