# The Windows reader as one folder: the reader, the libxmp DLL it loads, the
# issue and the licence notices, all side by side, so that the magazine
# starts in its own folder from a double click. `cpack -G ZIP` packs it.
install(TARGETS velmorax RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/libxmp.dll DESTINATION .)
install(DIRECTORY ${VELMORAX_ISSUE_DIR}/ DESTINATION . FILES_MATCHING PATTERN "VELMORAX.DAT" PATTERN "*.mod")
install(FILES ${CMAKE_SOURCE_DIR}/tools/windows/LICENCES.txt DESTINATION .)
install(DIRECTORY ${VELMORAX_WINDOWS_LIBS}/licences/ DESTINATION licences)
# What the toolchain links into the reader: the GCC runtime (its licence with
# the runtime library exception), mingw-w64's C runtime and winpthreads, zlib.
foreach(notice gcc-runtime:gcc-mingw-w64-base mingw-w64:mingw-w64-common zlib:libz-mingw-w64)
  string(REPLACE ":" ";" notice ${notice})
  list(GET notice 0 name)
  list(GET notice 1 package)
  install(FILES /usr/share/doc/${package}/copyright DESTINATION licences RENAME ${name}.txt)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME velmorax-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
