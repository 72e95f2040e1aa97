# The file finder door ZRL: its library sources and the program.
target_sources(zr_finder PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/area_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/colour_code.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mask_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/switches.cpp
)


add_executable(zrl ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
zr_target(zrl)
target_link_libraries(zrl PRIVATE zr_finder)
install(TARGETS zrl RUNTIME DESTINATION bin)

# The sample board's helper (scripts/run-door.sh): not installed.
add_executable(zrl-sample ${CMAKE_CURRENT_LIST_DIR}/sample_main.cpp)
zr_target(zrl-sample)
target_link_libraries(zrl-sample PRIVATE zr_finder)
