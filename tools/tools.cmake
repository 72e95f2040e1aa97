# ZRN (menu installer), ZRK (area path converter), ZRB (area reference reset).
target_sources(zr_tools PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/menu_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/old_area_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zrb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zrk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zrn.cpp
)

foreach(prog zrb zrk zrn)
  add_executable(${prog} ${CMAKE_CURRENT_LIST_DIR}/${prog}/main.cpp)
  zr_target(${prog})
  target_link_libraries(${prog} PRIVATE zr_tools)
  install(TARGETS ${prog} RUNTIME DESTINATION bin)
endforeach()
