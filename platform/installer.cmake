# The entry-screen kit (fields, masks, ranges, scrolling page, bound keys).
target_sources(zr_platform PRIVATE entry_screen.cpp)
