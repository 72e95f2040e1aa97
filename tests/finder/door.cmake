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

# How the listing scales with the size of an area (not a test: run it by hand).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(door_bench ${CMAKE_CURRENT_LIST_DIR}/door_bench.cpp)
  zr_target(door_bench)
  target_include_directories(door_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(door_bench PRIVATE zr_finder zr_test_support benchmark::benchmark)
endif()
