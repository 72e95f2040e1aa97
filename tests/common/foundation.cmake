# The installation record, the 6-byte real, the run-time helpers, the exit
# frame and the patch unit.
zr_test(foundation_common_tests
  ${CMAKE_CURRENT_LIST_DIR}/real48_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_exit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patch_file_test.cpp
)
target_link_libraries(foundation_common_tests PRIVATE zr_common)
