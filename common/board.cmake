# Area list, area records, file database and FILES.BBS entries.
target_sources(zr_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/files_bbs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_bbs_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_counter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_path_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_record_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/area_list_parse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_base_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_settings.cpp
)
