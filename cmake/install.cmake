# Installation: the reader, the issue, a launcher that runs the magazine in a
# folder of the user's own, a desktop entry and its icon.
include(GNUInstallDirs)
install(TARGETS velmorax RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velmorax)
# The window's module goes beside the reader, where the reader looks for it.
if(TARGET velmorax_sdl)
  install(TARGETS velmorax_sdl LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velmorax)
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/issue/ DESTINATION ${CMAKE_INSTALL_DATADIR}/velmorax/issue
        FILES_MATCHING PATTERN "VELMORAX.DAT" PATTERN "*.mod")
install(PROGRAMS tools/install/velmorax-launcher.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME velmorax)
install(FILES tools/install/velmorax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/generated/velmorax.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The manual page and the package's documents, compressed as Debian keeps them.
set(VELMORAX_MAN_PAGE ${CMAKE_BINARY_DIR}/generated/velmorax.6.gz)
set(VELMORAX_CHANGELOG ${CMAKE_BINARY_DIR}/generated/changelog.gz)
add_custom_command(
  OUTPUT ${VELMORAX_MAN_PAGE} ${VELMORAX_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/tools/install/velmorax.6 > ${VELMORAX_MAN_PAGE}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/tools/install/changelog > ${VELMORAX_CHANGELOG}
  DEPENDS tools/install/velmorax.6 tools/install/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(velmorax_documents ALL DEPENDS ${VELMORAX_MAN_PAGE} ${VELMORAX_CHANGELOG})
install(FILES ${VELMORAX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES tools/install/copyright ${VELMORAX_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cpack -G DEB` in the build folder: the package of all the above, its
# library dependencies worked out by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME velmorax)
set(CPACK_PACKAGE_VENDOR "The Velmorax team")
set(CPACK_PACKAGE_CONTACT "The Velmorax team <velmorax@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hungarian PC and demoscene disk magazine from 1997")
set(CPACK_PACKAGE_DESCRIPTION "One issue of a Hungarian PC and demoscene disk magazine from 1997,
re-created as a native program: article pages in 640 x 480 and 256 colours
drawn with the magazine's own font, with links, pictures, attachments, a
page history, full-text search, bookmarks, export of articles to plain
files and background module music.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
