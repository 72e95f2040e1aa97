# The door's caller link and local side.
target_sources(zr_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/caller_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_console.cpp
)
