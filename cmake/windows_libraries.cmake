# The libraries of the Windows reader, from the prefix that
# tools/deps/debian_libs.sh windows builds: SDL2 static with the system libraries
# it calls, libxmp as the DLL that ships beside the reader.
set(VELMORAX_WINDOWS_LIBS "" CACHE PATH "The prefix of the cross-built libraries")
if(NOT EXISTS ${VELMORAX_WINDOWS_LIBS}/lib/libSDL2.a)
  message(FATAL_ERROR "No cross-built SDL2 in VELMORAX_WINDOWS_LIBS (${VELMORAX_WINDOWS_LIBS}): "
                      "run tools/deps/debian_libs.sh windows")
endif()

# Not SDL's own link line: it brings SDL2main and the window subsystem to
# every program, and the reader has a main of its own.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VELMORAX_WINDOWS_LIBS}/include/SDL2
  INTERFACE_LINK_LIBRARIES "${VELMORAX_WINDOWS_LIBS}/lib/libSDL2.a;user32;gdi32;winmm;imm32;ole32;oleaut32;version;uuid;advapi32;setupapi;shell32;dinput8")

add_library(PkgConfig::XMP INTERFACE IMPORTED)
set_target_properties(PkgConfig::XMP PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VELMORAX_WINDOWS_LIBS}/include
  INTERFACE_LINK_LIBRARIES ${VELMORAX_WINDOWS_LIBS}/lib/libxmp.dll.a)
set(VELMORAX_XMP_DLL ${VELMORAX_WINDOWS_LIBS}/bin/libxmp.dll)
