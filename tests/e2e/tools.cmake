# End-to-end runs of the built zrb, zrk and zrn (zrk and zrn also under tmux).
zr_test(tools_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/tools_e2e_test.cpp)
target_compile_definitions(tools_e2e_tests PRIVATE
  ZRB_EXE="$<TARGET_FILE:zrb>"
  ZRK_EXE="$<TARGET_FILE:zrk>"
  ZRN_EXE="$<TARGET_FILE:zrn>")
add_dependencies(tools_e2e_tests zrb zrk zrn)
