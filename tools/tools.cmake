# ZRN (menu installer), ZRK (area path converter), ZRB (area reference reset).
target_sources(zr_tools PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/menu_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/old_area_record.cpp
)
