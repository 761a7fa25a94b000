# Cross-compiles for 32-bit Windows: the tree of LcdSvc.dll for 32-bit applets, which the windows
# tree configures and builds. Nothing built here runs under the project's Wine, which is 64-bit.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FLIGHTLCD_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
