# The release package for Windows users: `cmake --build build/windows --target package` makes
# flightlcd-VERSION-win64.zip with the programs, LcdSvc.dll beside the applet, the sample flight,
# FlightGear's protocol file, a README.txt, the libraries' licence notices, and for Linux users
# the Wine prefix's set-up. Every program and DLL links its runtime statically, so the zip needs
# nothing else.
install(TARGETS flightlcd lcd-emulator telemetry-sender telemetry-print RUNTIME DESTINATION .)
# The DLL alone, without its import library (it is linked without debugging information).
install(FILES $<TARGET_FILE:lcdsvcdll> DESTINATION .)
# 32-bit applets load a 32-bit LcdSvc.dll; it stays in a folder of its own.
install(FILES ${FLIGHTLCD_LCDSVC_DLL32} DESTINATION x86)
install(FILES ${PROJECT_SOURCE_DIR}/tools/telemetry-sender/sample-flight.txt DESTINATION .)
# The page files a pilot starts from (flightlcd.exe --pages pages\english-imperial.toml).
file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/pages/*.toml)
install(FILES ${page_files} DESTINATION pages)
# FlightGear's protocol file, for the README's FlightGear steps.
install(FILES ${PROJECT_SOURCE_DIR}/tools/flightgear/flightlcd.xml DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/windows-readme.txt DESTINATION . RENAME README.txt)
# For Linux users with Wine: flightlcd-wine runs the programs in a Wine prefix of flightlcd's own,
# set up on first use, as the Debian package's launcher does, with the LCD's face.
include(${PROJECT_SOURCE_DIR}/cmake/FlightlcdLcdFace.cmake)
flightlcd_lcd_face(${CMAKE_BINARY_DIR}/linux/fonts fonts)
add_custom_target(lcdface ALL DEPENDS ${fonts})
install(FILES ${fonts} DESTINATION linux/fonts)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/wine-prefix-setup DESTINATION linux)
configure_file(${PROJECT_SOURCE_DIR}/packaging/flightlcd-wine.in ${CMAKE_BINARY_DIR}/flightlcd-wine
  @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/flightlcd-wine DESTINATION .)
# flightlcd's licence and the notices of the libraries linked in, as their licences ask:
# docs/windows-licenses.txt holds those of the compiler's runtime (from Debian's copyright files
# of the MinGW-w64 packages), and qrcodegen's comes from its header, as the sources it is built
# from have it.
file(READ ${FLIGHTLCD_QRCODEGEN_HEADER} header)
string(FIND "${header}" "*/" end)
string(SUBSTRING "${header}" 0 ${end} QRCODEGEN_NOTICE)
string(REGEX REPLACE "^/\\* *\n \\* ?" "" QRCODEGEN_NOTICE "${QRCODEGEN_NOTICE}")
string(REGEX REPLACE "\n \\* ?" "\n" QRCODEGEN_NOTICE "${QRCODEGEN_NOTICE}")
string(STRIP "${QRCODEGEN_NOTICE}" QRCODEGEN_NOTICE)
# flightlcd's own licence opens it: LICENSE without its title.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX REPLACE "^MIT License\n\n" "" FLIGHTLCD_LICENSE "${license}")
string(STRIP "${FLIGHTLCD_LICENSE}" FLIGHTLCD_LICENSE)
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-licenses.txt ${CMAKE_BINARY_DIR}/LICENSES.txt
  @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/LICENSES.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME flightlcd)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
# CPack's own set-up overwrites CPACK_PACKAGE_FILE_NAME; the package's test reads this.
set(FLIGHTLCD_PACKAGE ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
# The programs without their debugging information.
set(CPACK_STRIP_FILES ON)
include(CPack)
