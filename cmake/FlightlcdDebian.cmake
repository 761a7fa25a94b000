# The Debian package, flightlcd_VERSION_amd64.deb: `cmake --build TREE --target deb` in a native
# tree configured with FLIGHTLCD_DEBIAN_PACKAGE=ON (scripts/build makes build/debian). It holds
# release builds of the native programs, compiled with Debian's build flags (hardening included),
# and the applet and LcdSvc.dll of the built windows tree, with the launcher that runs the applet
# under Wine, the LCD face converted for it, manual pages, the copyright file and the changelog.
if(WIN32)
  message(FATAL_ERROR "FLIGHTLCD_DEBIAN_PACKAGE: the Debian package is made by a native tree; "
    "the windows tree makes the zip")
endif()
if(FLIGHTLCD_SANITIZE OR FLIGHTLCD_FUZZ)
  message(FATAL_ERROR "FLIGHTLCD_DEBIAN_PACKAGE: the package holds release builds; configure its "
    "tree without FLIGHTLCD_SANITIZE and FLIGHTLCD_FUZZ")
endif()
# Whoever builds the package for a distribution puts their own name and address here; the
# placeholder's address reaches nobody.
set(FLIGHTLCD_DEBIAN_MAINTAINER "flightlcd developers <dev@flightlcd.example>" CACHE STRING
  "The Debian package's maintainer, as NAME <ADDRESS>")
if(NOT FLIGHTLCD_DEBIAN_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "FLIGHTLCD_DEBIAN_MAINTAINER is \"${FLIGHTLCD_DEBIAN_MAINTAINER}\": it must "
    "be a name and an address, as NAME <ADDRESS>")
endif()

# Debian's build flags for everything this tree compiles, as a Debian package's build sets them.
foreach(kind CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Their prefix map takes the source folder out of the programs, this one the tree's, so that a
# second tree beside this one makes the same programs.
string(APPEND CMAKE_C_FLAGS " ${debian_CFLAGS} ${debian_CPPFLAGS} -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
string(APPEND CMAKE_CXX_FLAGS " ${debian_CXXFLAGS} ${debian_CPPFLAGS} -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")

# The changelog's date is the package's date: its files' times and those of the manual pages, so
# that the same sources make the same package, byte for byte.
execute_process(
  COMMAND dpkg-parsechangelog -l ${PROJECT_SOURCE_DIR}/packaging/changelog -S Timestamp
  OUTPUT_VARIABLE FLIGHTLCD_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

include(${PROJECT_SOURCE_DIR}/cmake/FlightlcdLcdFace.cmake)

# What the package holds, once the targets exist: called at the end of the top directory.
function(flightlcd_debian_package)
  set(native_programs lcd-emulator telemetry-sender telemetry-print lcd-demo-client)
  set(made ${CMAKE_BINARY_DIR}/package)
  install(TARGETS ${native_programs} RUNTIME DESTINATION bin)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/flightlcd.in ${made}/flightlcd @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
      WORLD_EXECUTE)
  install(PROGRAMS ${made}/flightlcd DESTINATION bin)

  # Another system's programs under /usr/lib, without execute bits: Wine runs them as they are.
  find_program(FLIGHTLCD_MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
  add_custom_command(OUTPUT ${made}/flightlcd.exe
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${FLIGHTLCD_RELEASE_TIME}
      ${FLIGHTLCD_MINGW_STRIP} -o ${made}/flightlcd.exe ${FLIGHTLCD_WINDOWS_TREE}/app/flightlcd.exe
    DEPENDS ${FLIGHTLCD_WINDOWS_TREE}/app/flightlcd.exe
    COMMENT "Stripping the windows tree's flightlcd.exe for the package")
  install(FILES ${made}/flightlcd.exe ${FLIGHTLCD_WINDOWS_TREE}/lcdsvc/LcdSvc.dll
    DESTINATION lib/flightlcd)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/wine-prefix-setup DESTINATION lib/flightlcd)

  flightlcd_lcd_face(${made}/fonts fonts)
  install(FILES ${fonts} DESTINATION share/flightlcd/fonts)

  # FlightGear's own Protocol folder, where Debian's fgfs finds the file without a --data option.
  install(FILES ${PROJECT_SOURCE_DIR}/tools/flightgear/flightlcd.xml
    DESTINATION share/games/flightgear/Protocol)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/telemetry-sender/sample-flight.txt
    ${PROJECT_SOURCE_DIR}/tools/telemetry-sender/flightgear-flight.txt DESTINATION share/flightlcd)
  # The page files a pilot starts from.
  file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/pages/*.toml)
  install(FILES ${page_files} DESTINATION share/flightlcd/pages)

  # A manual page for every command, from its --help and the sections of packaging/PROGRAM.h2m.
  set(summary_lcd-emulator "LCD service emulator: one 160 x 43 LCD with four soft buttons")
  set(summary_telemetry-sender "send flight data datagrams, of a synthetic or a recorded flight")
  set(summary_telemetry-print "print the flight data datagrams that arrive on UDP port 6060")
  set(summary_lcd-demo-client "send a changing picture to the LCD service, print its buttons")
  set(summary_flightlcd "show flight simulator data on the LCD: the applet under Wine")
  set(pages)
  foreach(program IN LISTS native_programs ITEMS flightlcd)
    set(sections ${PROJECT_SOURCE_DIR}/packaging/${program}.h2m)
    if(program STREQUAL "flightlcd")
      set(command ${made}/flightlcd)
      set(depends ${made}/flightlcd)
    else()
      # help2man takes the synopsis from a "Usage:" line; some programs write "usage:". The
      # command it runs carries the program's name, which the page takes.
      set(command ${made}/help/${program})
      file(GENERATE OUTPUT ${command}
        CONTENT "#!/bin/sh\n'$<TARGET_FILE:${program}>' \"$@\" | sed '1s/^usage:/Usage:/'\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
          WORLD_EXECUTE)
      set(depends ${program} ${command})
    endif()
    add_custom_command(OUTPUT ${made}/man/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/man
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${FLIGHTLCD_RELEASE_TIME}
        help2man --no-info --version-string=${PROJECT_VERSION} --name=${summary_${program}}
        --include=${sections} --output=${made}/man/${program}.1 ${command}
      COMMAND gzip -n -9 -f ${made}/man/${program}.1
      DEPENDS ${depends} ${sections}
      VERBATIM)
    list(APPEND pages ${made}/man/${program}.1.gz)
  endforeach()
  install(FILES ${pages} DESTINATION share/man/man1)

  add_custom_command(OUTPUT ${made}/changelog.gz
    COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${made}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${made}/changelog.gz
    DESTINATION share/doc/flightlcd)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME flightlcd)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FLIGHTLCD_DEBIAN_MAINTAINER})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flight simulator data on a keyboard's LCD, and an LCD emulator")
  # Lines of at most 79 characters: Debian's tools show the description on 80 columns.
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "flightlcd shows live flight data on the 160 x 43 monochrome LCD of a keyboard:\n"
    "speed, vertical speed, altitude, heading, Mach number and fuel on one page,\n"
    "both engines' RPM and temperatures on another. A flight simulator sends it one\n"
    "line of text per UDP datagram to port 6060, as FlightGear does with the\n"
    "protocol file this package installs.\n"
    "\n"
    "The applet is a Windows program, run under Wine by the flightlcd command. It\n"
    "shows on the LCD service emulator, lcd-emulator, in a terminal or a web page.\n"
    "The package also holds a telemetry sender (a synthetic or a recorded flight),\n"
    "a printer of the datagrams that arrive and a demo client for the LCD service.")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries come from the binaries; Wine runs the applet.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "wine64 | wine")
  # FlightGear is one simulator among others, and a download of about 1.8 GB.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS flightgear)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_SET_DESTDIR OFF)
  set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
  include(CPack)

  add_custom_target(deb
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${FLIGHTLCD_RELEASE_TIME}
      ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    DEPENDS ${made}/flightlcd.exe ${fonts} ${pages} ${page_files} ${made}/changelog.gz
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Making the Debian package"
    VERBATIM)
  add_dependencies(deb ${native_programs})
endfunction()
cmake_language(DEFER CALL flightlcd_debian_package)
