# The Windows reader as one folder, velmorax/: the reader, the libxmp DLL it
# loads, the issue, a short read-me in Hungarian and English, the magazine's
# licence and the libraries' notices, all side by side, so that the magazine
# starts in its own folder from a double click. `cpack -G ZIP` packs it.
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)
set(folder velmorax)
install(TARGETS velmorax RUNTIME DESTINATION ${folder})
install(FILES ${CMAKE_BINARY_DIR}/libxmp.dll DESTINATION ${folder})
install(DIRECTORY ${VELMORAX_ISSUE_DIR}/ DESTINATION ${folder} FILES_MATCHING PATTERN "VELMORAX.DAT" PATTERN "*.mod")

# The texts with Windows's line ends, which every Notepad shows as lines; the
# read-me, in Hungarian, in UTF-8 with the mark that tells Notepad so.
string(ASCII 239 187 191 utf8_mark)
set(texts_folder ${CMAKE_BINARY_DIR}/generated/windows)
foreach(text OLVASS.TXT:tools/windows/OLVASS.TXT LICENSE.txt:LICENSE LICENCES.txt:tools/windows/LICENCES.txt)
  string(REPLACE ":" ";" text ${text})
  list(GET text 0 name)
  list(GET text 1 source)
  file(READ ${CMAKE_SOURCE_DIR}/${source} content)
  set(mark "")
  if(name STREQUAL "OLVASS.TXT")
    set(mark ${utf8_mark})
  endif()
  file(CONFIGURE OUTPUT ${texts_folder}/${name} CONTENT "${mark}${content}" @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${texts_folder}/${name} DESTINATION ${folder})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${source})
endforeach()

install(DIRECTORY ${VELMORAX_WINDOWS_LIBS}/licences/ DESTINATION ${folder}/licences)
# What the toolchain links into the reader: the GCC runtime (its licence with
# the runtime library exception), mingw-w64's C runtime and winpthreads, zlib.
foreach(notice gcc-runtime:gcc-mingw-w64-base mingw-w64:mingw-w64-common zlib:libz-mingw-w64)
  string(REPLACE ":" ";" notice ${notice})
  list(GET notice 0 name)
  list(GET notice 1 package)
  install(FILES /usr/share/doc/${package}/copyright DESTINATION ${folder}/licences RENAME ${name}.txt)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME velmorax-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
