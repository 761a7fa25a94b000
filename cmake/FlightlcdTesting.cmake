# flightlcd_add_gtest(NAME <name> SOURCES <files...> LIBRARIES <libs...> [LOCKS <resources...>]
#                     [TIMEOUT <seconds>] [TSAN])
# Builds one GoogleTest binary and registers it as a single test named <tree>.<name>, so that the
# two trees' tests can run in one ctest call. Under the Windows tree, ctest runs the binary through
# the Wine wrapper (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR). LOCKS serialises tests that
# share a port or the emulator. TIMEOUT is when ctest ends a binary that hangs, its output ending
# at the test that hung: the default fits a binary that takes a second; one that waits for
# processes or sockets sets more than its slowest failing wait takes, so that such a wait still
# fails with its own message first. TSAN: the binary tests threads, and ThreadSanitizer's tree
# (FLIGHTLCD_TSAN, tree "tsan") builds and runs it too; that tree builds no other. There the first
# report ends the binary, and every program it starts, with the report on standard error.
function(flightlcd_add_gtest)
  cmake_parse_arguments(arg "TSAN" "NAME;TIMEOUT" "SOURCES;LIBRARIES;LOCKS" ${ARGN})
  if(FLIGHTLCD_TSAN AND NOT arg_TSAN)
    return()
  endif()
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
  if(FLIGHTLCD_TSAN)
    set_tests_properties(${FLIGHTLCD_TREE}.${arg_NAME} PROPERTIES
      ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  endif()
endfunction()

# The Python tests run under pytest (tests/support/flightlcdtest.py), which Debian's python3-pytest
# gives Debian's Python; a python3 found first on PATH may lack it.
set(FLIGHTLCD_PYTHON /usr/bin/python3 CACHE FILEPATH
  "The Python that runs the Python tests: Debian's, with python3-pytest")
