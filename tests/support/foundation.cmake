# Running built programs from end-to-end tests.
target_sources(zr_test_support PRIVATE ${CMAKE_CURRENT_LIST_DIR}/run_program.cpp)
