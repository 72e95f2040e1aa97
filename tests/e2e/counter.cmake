# End-to-end runs of the built zrt on temporary boards.
zr_test(counter_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/counter_e2e_test.cpp)
target_link_libraries(counter_e2e_tests PRIVATE zr_common)
target_compile_definitions(counter_e2e_tests PRIVATE ZRT_EXE="$<TARGET_FILE:zrt>"
  ZR_TESTDATA_DEFAULT="${PROJECT_SOURCE_DIR}/testdata")
add_dependencies(counter_e2e_tests zrt)
