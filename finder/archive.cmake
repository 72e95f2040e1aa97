# The door's in-archive listing.
target_sources(zr_finder PRIVATE ${CMAKE_CURRENT_LIST_DIR}/in_archive_listing.cpp)
