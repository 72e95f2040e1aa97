# Tests of the screen, keys, editors and tones.
zr_test(screen_platform_tests
  ${CMAKE_CURRENT_LIST_DIR}/screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_editor_test.cpp
)
target_link_libraries(screen_platform_tests PRIVATE zr_platform)

# A small full-screen program drawn through the real renderer, and its runs
# under a pseudo-terminal, tmux and a pipe.
add_executable(screen_demo ${CMAKE_CURRENT_LIST_DIR}/screen_demo.cpp)
zr_target(screen_demo)
target_include_directories(screen_demo PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(screen_demo PRIVATE zr_common zr_platform)

zr_test(screen_terminal_tests ${CMAKE_CURRENT_LIST_DIR}/screen_pty_test.cpp)
target_link_libraries(screen_terminal_tests PRIVATE zr_platform)
target_compile_definitions(screen_terminal_tests PRIVATE SCREEN_DEMO_EXE="$<TARGET_FILE:screen_demo>")
add_dependencies(screen_terminal_tests screen_demo)

# Benchmarks (when Google Benchmark is installed): not part of the test run.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(screen_bench ${CMAKE_CURRENT_LIST_DIR}/screen_bench.cpp)
  zr_target(screen_bench)
  target_include_directories(screen_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(screen_bench PRIVATE zr_platform benchmark::benchmark)
endif()
