# velmorax.exe's icon and version resource. The icon is the issue's own,
# drawn from the picture its manifest names at each size Windows asks for by
# the native build's velmorax-issue-gen, as it draws the desktop icon, and
# packed by icotool (Debian: icoutils); the largest is kept as PNG, as
# Windows keeps large icons. mingw's windres compiles the resource into the
# reader.
enable_language(RC)
find_program(VELMORAX_ICOTOOL icotool)
if(NOT VELMORAX_ICOTOOL)
  message(FATAL_ERROR "The reader's icon needs icotool (Debian: icoutils)")
endif()
set(icon_maker ${VELMORAX_HOST_BUILD}/velmorax-issue-gen)
if(NOT EXISTS ${icon_maker})
  message(FATAL_ERROR "${icon_maker} is missing: build the native reader first (make build)")
endif()

set(icon_folder ${CMAKE_BINARY_DIR}/generated/icon)
set(VELMORAX_WINDOWS_ICON ${CMAKE_BINARY_DIR}/generated/velmorax.ico)
set(icon_pictures)
foreach(size 16 24 32 48 64 256)
  set(picture ${icon_folder}/velmorax-${size}.png)
  add_custom_command(
    OUTPUT ${picture}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}
    COMMAND ${icon_maker} icon ${VELMORAX_MANIFEST} ${size} ${picture} ${picture}.d
    DEPENDS ${icon_maker}
    DEPFILE ${picture}.d
    COMMENT "Drawing the ${size} pixel icon"
    VERBATIM)
  if(size EQUAL 256)
    list(APPEND icon_pictures --raw=${picture})
  else()
    list(APPEND icon_pictures ${picture})
  endif()
  list(APPEND icon_files ${picture})
endforeach()
add_custom_command(
  OUTPUT ${VELMORAX_WINDOWS_ICON}
  COMMAND ${VELMORAX_ICOTOOL} --create --bit-depth=32 --output=${VELMORAX_WINDOWS_ICON} ${icon_pictures}
  DEPENDS ${icon_files}
  COMMENT "Packing the reader's icon"
  VERBATIM)
add_custom_target(velmorax_windows_icon DEPENDS ${VELMORAX_WINDOWS_ICON})

# Windows wants four numbers; the project's version has two or three.
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    set(PROJECT_VERSION_${part} 0)
  endif()
endforeach()
set(VELMORAX_VERSION_NUMBERS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
set(resource_script ${CMAKE_BINARY_DIR}/generated/velmorax.rc)
configure_file(${CMAKE_SOURCE_DIR}/tools/windows/velmorax.rc.in ${resource_script} @ONLY)

# The reader is made in driver/: the script is its source, compiled again
# when the icon changes, which is made first.
target_sources(velmorax PRIVATE ${resource_script})
set_source_files_properties(${resource_script} TARGET_DIRECTORY velmorax PROPERTIES OBJECT_DEPENDS
                            ${VELMORAX_WINDOWS_ICON})
add_dependencies(velmorax velmorax_windows_icon)
