# The QR code library, qrcodegen, as the target `qrcodegen`: Debian's shared library in the native
# tree; in the Windows tree, whose MinGW toolchain has no package of it, Debian's sources of the
# same library built by the cross compiler. FLIGHTLCD_QRCODEGEN_HEADER names the file with its
# licence notice.
if(WIN32)
  # The MinGW toolchain has no QR code library: Debian's sources of the one the native tree links,
  # built here by the cross compiler.
  set(qrcodegen_dir ${CMAKE_BINARY_DIR}/debian-sources/qr-code-generator)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/debian-source qr-code-generator
    ${qrcodegen_dir} RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "the QR code library qrcodegen (Debian source package qr-code-generator) "
      "is needed for the emulator's QR codes and cannot be fetched; see the lines above")
  endif()
  add_library(qrcodegen STATIC ${qrcodegen_dir}/source/cpp/qrcodegen.cpp)
  target_include_directories(qrcodegen SYSTEM PUBLIC ${qrcodegen_dir}/source/cpp)
  # The library's own sources are not ours to keep warning-free.
  target_compile_options(qrcodegen PRIVATE -w)
  # Its licence asks for its notice beside every copy: the zip's LICENSES.txt carries the
  # header's opening comment (cmake/FlightlcdPackage.cmake writes it).
  set(FLIGHTLCD_QRCODEGEN_HEADER ${qrcodegen_dir}/source/cpp/qrcodegen.hpp
    CACHE INTERNAL "the header that holds qrcodegen's licence notice")
else()
  find_path(QRCODEGEN_INCLUDE_DIR qrcodegen.hpp PATH_SUFFIXES qrcodegen)
  find_library(QRCODEGEN_LIBRARY qrcodegencpp)
  if(NOT QRCODEGEN_INCLUDE_DIR OR NOT QRCODEGEN_LIBRARY)
    message(FATAL_ERROR "the QR code library qrcodegen is missing: install Debian's "
      "libqrcodegencpp-dev (scripts/install-deps does)")
  endif()
  add_library(qrcodegen INTERFACE)
  target_include_directories(qrcodegen SYSTEM INTERFACE ${QRCODEGEN_INCLUDE_DIR})
  target_link_libraries(qrcodegen INTERFACE ${QRCODEGEN_LIBRARY})
endif()
