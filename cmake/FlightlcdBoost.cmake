# Asio and Beast, the header-only networking and HTTP libraries of Debian's Boost, as the target
# `boostbeast`, for the web view in both trees. The MinGW compiler must not see the host's other
# headers (glibc's would shadow its own), so the Windows tree gets an include folder of its own
# that holds only a link to the host's boost folder.
set(FLIGHTLCD_BOOST_INCLUDE /usr/include CACHE PATH "The folder that holds Boost's headers")
if(NOT EXISTS ${FLIGHTLCD_BOOST_INCLUDE}/boost/beast.hpp OR
   NOT EXISTS ${FLIGHTLCD_BOOST_INCLUDE}/boost/asio.hpp)
  message(FATAL_ERROR "the web view's HTTP server needs Boost's Asio and Beast headers, missing "
    "from ${FLIGHTLCD_BOOST_INCLUDE}/boost: install Debian's libboost1.74-dev "
    "(scripts/install-deps does)")
endif()
add_library(boostbeast INTERFACE)
if(WIN32)
  set(boost_only ${CMAKE_BINARY_DIR}/boost-include)
  file(MAKE_DIRECTORY ${boost_only})
  file(CREATE_LINK ${FLIGHTLCD_BOOST_INCLUDE}/boost ${boost_only}/boost SYMBOLIC)
  target_include_directories(boostbeast SYSTEM INTERFACE ${boost_only})
  # Windows 10's API; the sockets' extensions library is Asio's too.
  target_compile_definitions(boostbeast INTERFACE _WIN32_WINNT=0x0A00)
  target_link_libraries(boostbeast INTERFACE ws2_32 mswsock)
else()
  target_include_directories(boostbeast SYSTEM INTERFACE ${FLIGHTLCD_BOOST_INCLUDE})
  find_package(Threads REQUIRED)
  target_link_libraries(boostbeast INTERFACE Threads::Threads)
endif()
