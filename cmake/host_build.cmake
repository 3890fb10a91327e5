# A cross build uses the issue and its directory source as the native build
# in VELMORAX_HOST_BUILD made them; the directory is compiled again here.
set(VELMORAX_ISSUE_DIR ${VELMORAX_HOST_BUILD}/issue CACHE INTERNAL "")
set(VELMORAX_DIRECTORY_SOURCE ${VELMORAX_HOST_BUILD}/generated/issue_directory.cpp)
foreach(made ${VELMORAX_DIRECTORY_SOURCE} ${VELMORAX_ISSUE_DIR}/VELMORAX.DAT ${VELMORAX_HOST_BUILD}/generated/issue_banner.h
             ${VELMORAX_HOST_BUILD}/generated/issue_tunes.txt)
  if(NOT EXISTS ${made})
    message(FATAL_ERROR "${made} is missing: build the native reader first (make build)")
  endif()
endforeach()
add_library(velmorax_directory STATIC ${VELMORAX_DIRECTORY_SOURCE})
target_link_libraries(velmorax_directory PUBLIC velmorax_archive)
target_compile_definitions(velmorax_directory PUBLIC
  VELMORAX_ARCHIVE_KEY=${VELMORAX_ARCHIVE_KEY} VELMORAX_BASE_OFFSET=${VELMORAX_BASE_OFFSET})
velmorax_target(velmorax_directory)
# The files are made already; what waits for them waits for nothing.
add_custom_target(velmorax_issue_files)
