# The module fuzz target (libFuzzer, clang only): the header probe, the
# players' identification and libxmp's test and load of a tune, with a short
# mix of what loads. Include this file where the fuzz targets are made, in a
# build with VELMORAX_FUZZ on:
#   include(${CMAKE_CURRENT_LIST_DIR}/module_fuzz.cmake)
# and run it on the issue's tunes as the seed corpus:
#   mkdir corpus && cp build/issue/*.mod corpus/ && ./module_fuzz -max_total_time=60 corpus
# The kit's sources are compiled into the target itself, so they are
# instrumented whatever the rest of the build does. libxmp is the system's
# and is not instrumented: the fuzzer finds its crashes, not its paths.

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  get_filename_component(VELMORAX_MODULE_FUZZ_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  if(NOT TARGET PkgConfig::XMP)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(XMP REQUIRED IMPORTED_TARGET libxmp)
  endif()
  add_executable(module_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/module_fuzz.cpp
    ${VELMORAX_MODULE_FUZZ_ROOT}/platform/sound/module_format.cpp
    ${VELMORAX_MODULE_FUZZ_ROOT}/platform/sound/mixer.cpp)
  target_include_directories(module_fuzz PRIVATE ${VELMORAX_MODULE_FUZZ_ROOT})
  target_compile_features(module_fuzz PRIVATE cxx_std_20)
  target_compile_options(module_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(module_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(module_fuzz PRIVATE PkgConfig::XMP)
  if(COMMAND velmorax_target)
    velmorax_target(module_fuzz)
  endif()
else()
  message(WARNING "module_fuzz needs clang; not made in this build")
endif()
