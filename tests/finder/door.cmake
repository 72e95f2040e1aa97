# Tests of the door ZRL: text rules, start-up, caller I/O and whole sessions.
zr_test(door_finder_tests
  ${CMAKE_CURRENT_LIST_DIR}/door_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_startup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_session_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_link_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_listing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_io_test.cpp
)
target_link_libraries(door_finder_tests PRIVATE zr_finder)
