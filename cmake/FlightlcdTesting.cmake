# flightlcd_add_gtest(NAME <name> SOURCES <files...> LIBRARIES <libs...> [LOCKS <resources...>])
# Builds one GoogleTest binary and registers it as a single test named <tree>.<name>, so that the
# two trees' tests can run in one ctest call. Under the Windows tree, ctest runs the binary through
# the Wine wrapper (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR). LOCKS serialises tests that
# share a port or the emulator.
function(flightlcd_add_gtest)
  cmake_parse_arguments(arg "" "NAME" "SOURCES;LIBRARIES;LOCKS" ${ARGN})
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${FLIGHTLCD_TREE}.${arg_NAME} COMMAND ${arg_NAME} --gtest_color=no)
  set_tests_properties(${FLIGHTLCD_TREE}.${arg_NAME} PROPERTIES TIMEOUT 300)
  if(arg_LOCKS)
    set_tests_properties(${FLIGHTLCD_TREE}.${arg_NAME} PROPERTIES RESOURCE_LOCK "${arg_LOCKS}")
  endif()
endfunction()
