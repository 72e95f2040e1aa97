# End-to-end runs of the built zrs installing built copies of zrl and zrt on
# temporary boards, and of the installed programs on those boards.
zr_test(installer_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/installer_e2e_test.cpp)
target_link_libraries(installer_e2e_tests PRIVATE zr_common)
target_compile_definitions(installer_e2e_tests PRIVATE
  ZRS_EXE="$<TARGET_FILE:zrs>" ZRL_EXE="$<TARGET_FILE:zrl>" ZRT_EXE="$<TARGET_FILE:zrt>"
  ZR_SAMPLE_DIR="${PROJECT_SOURCE_DIR}/sample")
add_dependencies(installer_e2e_tests zrs zrl zrt)
