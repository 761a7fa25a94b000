# flightlcd_add_gtest(NAME <name> SOURCES <files...> LIBRARIES <libs...> [LOCKS <resources...>]
#                     [TIMEOUT <seconds>])
# Builds one GoogleTest binary and registers it as a single test named <tree>.<name>, so that the
# two trees' tests can run in one ctest call. Under the Windows tree, ctest runs the binary through
# the Wine wrapper (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR). LOCKS serialises tests that
# share a port or the emulator. TIMEOUT is when ctest ends a binary that hangs, its output ending
# at the test that hung: the default fits a binary that takes a second; one that waits for
# processes or sockets sets more than its slowest failing wait takes, so that such a wait still
# fails with its own message first.
function(flightlcd_add_gtest)
  cmake_parse_arguments(arg "" "NAME;TIMEOUT" "SOURCES;LIBRARIES;LOCKS" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 30)
  endif()
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${FLIGHTLCD_TREE}.${arg_NAME} COMMAND ${arg_NAME} --gtest_color=no)
  set_tests_properties(${FLIGHTLCD_TREE}.${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(arg_LOCKS)
    set_tests_properties(${FLIGHTLCD_TREE}.${arg_NAME} PROPERTIES RESOURCE_LOCK "${arg_LOCKS}")
  endif()
endfunction()

# The Python tests run under pytest (tests/support/flightlcdtest.py), which Debian's python3-pytest
# gives Debian's Python; a python3 found first on PATH may lack it.
set(FLIGHTLCD_PYTHON /usr/bin/python3 CACHE FILEPATH
  "The Python that runs the Python tests: Debian's, with python3-pytest")
