# The entry-screen kit.
zr_test(installer_platform_tests
  entry_screen_test.cpp
)
target_link_libraries(installer_platform_tests PRIVATE zr_common)
