# The host file layer: paths, files, text files, directory search, whole-file
# operations, I/O status, environment.
zr_test(foundation_platform_tests
  ${CMAKE_CURRENT_LIST_DIR}/dos_path_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dir_search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ops_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_status_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_env_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_only_mount_test.cpp
)
target_link_libraries(foundation_platform_tests PRIVATE zr_platform)

# How name resolution scales with the size of a directory (not a test: run
# it by hand).
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(dos_path_bench ${CMAKE_CURRENT_LIST_DIR}/dos_path_bench.cpp)
  zr_target(dos_path_bench)
  target_include_directories(dos_path_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(dos_path_bench PRIVATE zr_platform benchmark::benchmark)
endif()
