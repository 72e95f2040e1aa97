# The fake terminal and the pseudo-terminal session helper.
target_sources(zr_test_support PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fake_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty_session.cpp
)
