# The unit suites that hold on every system, built for Windows and run under
# wine: the machine, the archive builder, the driver, the viewer and its
# search, the pretend DOS screen and whole runs against the checked-in
# screens. The others need what only the build machine has (resource limits,
# a display, background processes, SDL2_image).

# Paths the suites are compiled with, as the Windows reader sees them: wine
# shows the build machine's root as drive Z.
set(windows_root "Z:")
add_library(velmorax_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/golden.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp)
target_link_libraries(velmorax_test_support PUBLIC velmorax_driver velmorax_builder GTest::gtest)
velmorax_target(velmorax_test_support)
target_compile_definitions(velmorax_test_support PRIVATE VELMORAX_SAMPLE_ISSUE=${VELMORAX_SAMPLE_ISSUE})

function(velmorax_windows_suite name)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE velmorax_test_support velmorax_directory GTest::gtest_main)
  velmorax_target(${name})
  target_compile_definitions(${name} PRIVATE VELMORAX_BUILT_ISSUE="${windows_root}${VELMORAX_ISSUE_DIR}"
                             VELMORAX_GOLDEN="${windows_root}${CMAKE_SOURCE_DIR}/tests/golden/e2e")
  add_dependencies(${name} velmorax_issue_files)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_PREFIX windows.)
endfunction()

foreach(suite common_test platform_test builder_test driver_test viewer_test viewer_search_test pretend_dos_test
              e2e_test)
  velmorax_windows_suite(${suite})
endforeach()
target_link_libraries(builder_test PRIVATE velmorax_issue_tools)
target_link_libraries(platform_test PRIVATE velmorax_window)
