# What `cmake --install` puts beside the programs (each program's own
# CMakeLists installs it into bin/), and the Debian package `cpack -G DEB`
# makes of the same tree.
include(GNUInstallDirs)

# Release builds install stripped programs (cmake --install, cpack).
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP TRUE)\nendif()")
endif()

# The man pages, compressed as Debian keeps them.
set(zr_man_pages zrl.1 zrt.1 zrs.1 zrn.1 zrk.1 zrb.1 zr-series.7)
set(zr_man_gz)
foreach(page IN LISTS zr_man_pages)
  set(src "${PROJECT_SOURCE_DIR}/man/${page}")
  set(gz "${PROJECT_BINARY_DIR}/man/${page}.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man"
    COMMAND gzip -9nc "${src}" > "${gz}"
    DEPENDS "${src}" VERBATIM)
  list(APPEND zr_man_gz "${gz}")
  string(REGEX MATCH "[0-9]$" section "${page}")
  install(FILES "${gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endforeach()
add_custom_target(zr_man_pages ALL DEPENDS ${zr_man_gz})

# The docs, the licence (also as the package's copyright file), contrib/
# and the sample board.
set(zr_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/zrseries")
install(FILES README.md docs/boards.md LICENSE DESTINATION "${zr_doc_dir}")
install(FILES LICENSE DESTINATION "${zr_doc_dir}" RENAME copyright)

# The package's changelog, compressed where Debian expects it.
set(zr_changelog_gz "${PROJECT_BINARY_DIR}/changelog.gz")
add_custom_command(OUTPUT "${zr_changelog_gz}"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/docs/changelog" > "${zr_changelog_gz}"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/changelog" VERBATIM)
add_custom_target(zr_changelog ALL DEPENDS "${zr_changelog_gz}")
install(FILES "${zr_changelog_gz}" DESTINATION "${zr_doc_dir}")
install(DIRECTORY contrib/ DESTINATION "${zr_doc_dir}/contrib"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY sample/ DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/zrseries/sample"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The Debian package: the programs, man pages and docs; the libraries they
# link (ncursesw among them) become its dependencies through dpkg-shlibdeps.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zrseries")
set(CPACK_PACKAGE_VENDOR "The ZR-series developers")
set(CPACK_PACKAGE_CONTACT "The ZR-series developers <zrseries@users.noreply.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file-area tools for QuickBBS / Remote Access style boards")
set(CPACK_PACKAGE_DESCRIPTION "A file finder door, a download counter, an installer and three small
tools that look after the file areas of a QuickBBS / Remote Access style
bulletin board, natively on Linux on the board's DOS-era files.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
find_program(ZR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZR_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libncursesw6, libtinfo6")
endif()
include(CPack)
