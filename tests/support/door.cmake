# The door's test helpers: the fake caller link and local side, the
# scripted caller over a descriptor, and the temporary board.
target_sources(zr_test_support PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fake_caller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_board.cpp
)
