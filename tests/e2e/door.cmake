# End-to-end runs of the built zrl: callers on a pseudo-terminal, pipes and a
# socket, and the sample board in local mode.
zr_test(door_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/door_e2e_test.cpp)
target_link_libraries(door_e2e_tests PRIVATE zr_common)
target_compile_definitions(door_e2e_tests PRIVATE
  ZRL_EXE="$<TARGET_FILE:zrl>"
  ZRL_SAMPLE_EXE="$<TARGET_FILE:zrl-sample>"
  SAMPLE_DIR="${PROJECT_SOURCE_DIR}/sample")
add_dependencies(door_e2e_tests zrl zrl-sample)
