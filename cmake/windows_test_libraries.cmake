# What the portable unit suites of a Windows build need on top of the
# reader's libraries: GoogleTest and libzip, static, from the prefix that
# `tools/deps/debian_libs.sh windows-tests` builds.
set(VELMORAX_WINDOWS_TEST_LIBS "" CACHE PATH "The prefix of the cross-built test libraries")
if(NOT EXISTS ${VELMORAX_WINDOWS_TEST_LIBS}/lib/libgtest.a)
  message(FATAL_ERROR "No cross-built GoogleTest in VELMORAX_WINDOWS_TEST_LIBS (${VELMORAX_WINDOWS_TEST_LIBS}): "
                      "run tools/deps/debian_libs.sh windows-tests")
endif()
find_package(GTest REQUIRED CONFIG)
find_package(libzip REQUIRED CONFIG)
add_library(PkgConfig::LIBZIP INTERFACE IMPORTED)
# A static libzip: its header would otherwise declare every call a DLL import.
set_target_properties(PkgConfig::LIBZIP PROPERTIES INTERFACE_LINK_LIBRARIES libzip::zip
                                                   INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC)
