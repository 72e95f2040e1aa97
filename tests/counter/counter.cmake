# Unit tests of the download counter: log lines, the download table and its
# matching, the listing rewrite, the log phase and the in-process run.
zr_test(counter_counter_tests
  ${CMAKE_CURRENT_LIST_DIR}/counter_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/counter_update_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing_rewrite_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/long_lines_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_reader_test.cpp
)
target_link_libraries(counter_counter_tests PRIVATE zr_counter)

# How the update scales with the size of the board (not a test: run it by hand).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(counter_bench ${CMAKE_CURRENT_LIST_DIR}/counter_bench.cpp)
  zr_target(counter_bench)
  target_link_libraries(counter_bench PRIVATE zr_counter zr_test_support benchmark::benchmark)
endif()
