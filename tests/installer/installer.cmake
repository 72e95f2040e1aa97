# The installer's questions, flow and area editor, in process.
zr_test(installer_installer_tests
  questions_test.cpp
  install_flow_test.cpp
  screen_questions_test.cpp
  area_editor_test.cpp
)
target_link_libraries(installer_installer_tests PRIVATE zr_installer)
