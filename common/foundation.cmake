# Configuration record, 6-byte real, embedded record, exit frame, run-time
# helpers and the patch unit.
target_sources(zr_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/real48.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/embedded_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_exit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patch_file.cpp
)
