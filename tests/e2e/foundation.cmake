# The configuration record inside the built zrl and zrt: stored once, found
# by the patch unit, and a patched copy runs with the new record.
zr_test(foundation_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/patch_e2e_test.cpp)
target_link_libraries(foundation_e2e_tests PRIVATE zr_common)
target_compile_definitions(foundation_e2e_tests PRIVATE
  ZRL_EXE="$<TARGET_FILE:zrl>" ZRT_EXE="$<TARGET_FILE:zrt>")
add_dependencies(foundation_e2e_tests zrl zrt)
