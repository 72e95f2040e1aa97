# Host file layer: I/O status, DOS paths, files, text files, directory
# search, whole-file operations, environment, memory.
target_sources(zr_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/io_status.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dir_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_env.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory.cpp
)
