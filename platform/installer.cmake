# The entry-screen kit (fields, masks, ranges, scrolling page, bound keys).
target_sources(zr_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/entry_screen.cpp)
