# Cross-building the reader for 64-bit Windows with mingw-w64's posix thread
# flavour (the win32 one has no std::thread or std::mutex).
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake \
#         -DVELMORAX_WINDOWS_LIBS=<prefix of tools/deps/debian_libs.sh windows> \
#         -DVELMORAX_HOST_BUILD=<a native build folder>
# and, for the unit suites, -DVELMORAX_WINDOWS_TEST_LIBS=<prefix of
# tools/deps/debian_libs.sh windows-tests>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMORAX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORAX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORAX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORAX_MINGW_TRIPLE}-windres)

# The compiler checks link test programs; they need to see the libraries too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORAX_WINDOWS_LIBS VELMORAX_WINDOWS_TEST_LIBS)
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORAX_MINGW_TRIPLE} ${VELMORAX_WINDOWS_LIBS} ${VELMORAX_WINDOWS_TEST_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the cross-built libraries' files.
set(ENV{PKG_CONFIG_LIBDIR} ${VELMORAX_WINDOWS_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# mingw's zlib comes as a DLL import library as well; the reader takes it static.
set(ZLIB_USE_STATIC_LIBS ON)

# One file to copy: the C and C++ runtimes and the thread library linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Test programs run under wine, headless, in a wine prefix of the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine.sh ${CMAKE_BINARY_DIR}/wine)
