# The installer's questions and area editor, in process.
zr_test(installer_installer_tests
  questions_test.cpp
  area_editor_test.cpp
)
target_link_libraries(installer_installer_tests PRIVATE zr_installer)
