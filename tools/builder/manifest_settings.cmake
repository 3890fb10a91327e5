# The issue's settings beside its stored files: the manifest's lines that
# start with "@" name the banner, the desktop icon's picture and the tunes,
# every path relative to the manifest's folder. The builder reads the same
# lines and checks them; the build needs them before any tool exists.
#   @banner TEXT          the line printed at start-up and at the end
#   @icon PICTURE.png     the picture the desktop icon is cut from
#   @tune NAME.mod SCORE  a tune made from its score, under the name the reader plays
if(NOT EXISTS "${VELMORAX_MANIFEST}")
  message(FATAL_ERROR "VELMORAX_MANIFEST: ${VELMORAX_MANIFEST} does not exist")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VELMORAX_MANIFEST}")
get_filename_component(VELMORAX_ISSUE_FOLDER "${VELMORAX_MANIFEST}" DIRECTORY)
file(STRINGS "${VELMORAX_MANIFEST}" setting_lines REGEX "^@" ENCODING UTF-8)
set(VELMORAX_BANNER "")
set(VELMORAX_ICON_PICTURE "")
set(VELMORAX_TUNES "")
set(VELMORAX_TUNE_NAMES "")
foreach(line IN LISTS setting_lines)
  if(line MATCHES "^@banner[ \t]+(.*[^ \t])[ \t]*$")
    set(VELMORAX_BANNER "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^@icon[ \t]+([^ \t#]+)")
    set(VELMORAX_ICON_PICTURE "${VELMORAX_ISSUE_FOLDER}/${CMAKE_MATCH_1}")
  elseif(line MATCHES "^@tune[ \t]+([^ \t]+)[ \t]+([^ \t#]+)")
    list(APPEND VELMORAX_TUNES "${CMAKE_MATCH_1}=${VELMORAX_ISSUE_FOLDER}/${CMAKE_MATCH_2}")
    list(APPEND VELMORAX_TUNE_NAMES "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(VELMORAX_ICON_PICTURE STREQUAL "")
  message(FATAL_ERROR "${VELMORAX_MANIFEST}: no '@icon PICTURE.png' line names the desktop icon's picture")
endif()

# What the issue is made of, for the build's dependencies: the source of
# every stored file, a folder with everything in it, wherever it lies.
file(STRINGS "${VELMORAX_MANIFEST}" entry_lines REGEX "^[^@# \t]" ENCODING UTF-8)
set(VELMORAX_ISSUE_SOURCES "${VELMORAX_MANIFEST}")
foreach(line IN LISTS entry_lines)
  if(line MATCHES "^[^ \t]+[ \t]+[^ \t]+[ \t]+([^ \t#]+)")
    set(source "${VELMORAX_ISSUE_FOLDER}/${CMAKE_MATCH_1}")
    if(IS_DIRECTORY "${source}")
      file(GLOB_RECURSE folder_files CONFIGURE_DEPENDS "${source}/*")
      list(APPEND VELMORAX_ISSUE_SOURCES ${folder_files})
    elseif(EXISTS "${source}")
      list(APPEND VELMORAX_ISSUE_SOURCES "${source}")
    endif()
  endif()
endforeach()
