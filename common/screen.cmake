# The message line and the finishing steps of the full-screen programs' exit.
target_sources(zr_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/message_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_screen_exit.cpp
)
