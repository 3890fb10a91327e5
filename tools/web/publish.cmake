# The folder a host is given: the page with the sizes of its three files
# written in, the files themselves, and a compressed copy of each for hosts
# that serve them (gzip always, brotli when the build found it). Nothing else
# stays in it, so the whole folder can be copied as it is.
#
#   cmake -DWEB_DIR=... -DPUBLISH_DIR=... -DPAGE=index.html -DGZIP=gzip [-DBROTLI=brotli] [-DSTAMP=file]
#         -P publish.cmake
#
# WEB_DIR holds the linked velmorax.js, .wasm and .data and gets the page
# too, for a run straight from the build folder.

cmake_minimum_required(VERSION 3.21)  # file(COPY_FILE)

foreach(required WEB_DIR PUBLISH_DIR PAGE GZIP)
  if(NOT ${required})
    message(FATAL_ERROR "publish.cmake needs -D${required}=...")
  endif()
endforeach()

# The page counts each file against the size it was built with: a host that
# answers compressed says nothing of the real size, and a file cut short on
# the way is told apart from a whole one only so.
foreach(file data js wasm)
  string(TOUPPER ${file} name)
  file(SIZE ${WEB_DIR}/velmorax.${file} VELMORAX_${name}_SIZE)
endforeach()
configure_file(${PAGE} ${WEB_DIR}/index.html @ONLY)

set(files index.html velmorax.js velmorax.wasm velmorax.data)
set(kept)
file(MAKE_DIRECTORY ${PUBLISH_DIR})

# Writes `tool`'s output for `from` beside it, through a scratch name so that
# a stopped build never leaves half a file that looks finished.
function(compress from to)
  execute_process(COMMAND ${ARGN} ${from} OUTPUT_FILE ${to}.part RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE ${to}.part)
    message(FATAL_ERROR "${ARGN} ${from} failed: ${failed}")
  endif()
  file(RENAME ${to}.part ${to})
endfunction()

foreach(file ${files})
  set(from ${WEB_DIR}/${file})
  set(to ${PUBLISH_DIR}/${file})
  # -n keeps the name and time out of the gzip header: the same file
  # compresses to the same bytes on every build.
  set(copies gz)
  set(gz_command ${GZIP} -9 -n -c)
  if(BROTLI)
    list(APPEND copies br)
    set(br_command ${BROTLI} -q 11 -c)
  endif()
  # An unchanged file keeps its compressed copies: brotli takes seconds
  # over the issue.
  set(changed TRUE)
  if(EXISTS ${to})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${from} ${to} RESULT_VARIABLE changed)
  endif()
  # The plain file is copied last: until then it differs, and a build
  # stopped between the two makes the compressed copies again.
  foreach(copy ${copies})
    if(changed OR NOT EXISTS ${to}.${copy})
      compress(${from} ${to}.${copy} ${${copy}_command})
    endif()
    list(APPEND kept ${file}.${copy})
  endforeach()
  if(changed)
    file(COPY_FILE ${from} ${to})
    # The linker marks the wasm executable; on a host it is only read.
    file(CHMOD ${to} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  list(APPEND kept ${file})
endforeach()

# What an earlier build left that this one does not make (a .br from when
# brotli was installed, a scratch file) goes.
file(GLOB present RELATIVE ${PUBLISH_DIR} ${PUBLISH_DIR}/*)
foreach(file ${present})
  if(NOT file IN_LIST kept)
    file(REMOVE_RECURSE ${PUBLISH_DIR}/${file})
  endif()
endforeach()

if(STAMP)
  file(TOUCH ${STAMP})
endif()
