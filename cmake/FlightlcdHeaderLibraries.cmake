# Debian's header-only libraries as interface targets for both trees: `boostbeast` (Asio and
# Beast), `tomlplusplus`, `cli11` and `nlohmannjson`. The MinGW compiler must not see the host's
# other headers (glibc's would shadow its own), so in the Windows tree each library gets an include
# folder of its own that holds only a link to the library's folder.
include_guard(GLOBAL)
set(FLIGHTLCD_HEADER_INCLUDE /usr/include CACHE PATH
  "The folder that holds the header-only libraries (Boost, toml++, CLI11, nlohmann-json)")

# flightlcd_header_library(TARGET FOLDER HEADER PACKAGE WHAT): TARGET reaches
# FLIGHTLCD_HEADER_INCLUDE/FOLDER; HEADER (below FOLDER) proves it is there, else the configure
# stops naming WHAT needs it and the Debian PACKAGE that brings it.
function(flightlcd_header_library target folder header package what)
  if(NOT EXISTS ${FLIGHTLCD_HEADER_INCLUDE}/${folder}/${header})
    message(FATAL_ERROR "${what} needs ${FLIGHTLCD_HEADER_INCLUDE}/${folder}/${header}: install "
      "Debian's ${package} (scripts/install-deps does)")
  endif()
  add_library(${target} INTERFACE)
  if(WIN32)
    set(only ${CMAKE_BINARY_DIR}/header-libraries/${target})
    file(MAKE_DIRECTORY ${only})
    file(CREATE_LINK ${FLIGHTLCD_HEADER_INCLUDE}/${folder} ${only}/${folder} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${only})
  else()
    target_include_directories(${target} SYSTEM INTERFACE ${FLIGHTLCD_HEADER_INCLUDE})
  endif()
endfunction()

flightlcd_header_library(boostbeast boost beast.hpp libboost1.74-dev
  "the emulator's networking (Asio and Beast)")
if(WIN32)
  # Windows 10's API; the sockets' extensions library is Asio's too.
  target_compile_definitions(boostbeast INTERFACE _WIN32_WINNT=0x0A00)
  target_link_libraries(boostbeast INTERFACE ws2_32 mswsock)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(boostbeast INTERFACE Threads::Threads)
endif()
flightlcd_header_library(tomlplusplus toml++ toml.h libtomlplusplus-dev "reading page files")
flightlcd_header_library(cli11 CLI CLI.hpp libcli11-dev "the programs' options")
flightlcd_header_library(nlohmannjson nlohmann json.hpp nlohmann-json3-dev
  "the web view's messages")
