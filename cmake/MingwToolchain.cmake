# What the MinGW-w64 toolchain files share; each sets FLIGHTLCD_MINGW_TRIPLET and the processor
# before including this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${FLIGHTLCD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FLIGHTLCD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FLIGHTLCD_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${FLIGHTLCD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A static runtime keeps the binaries free of MinGW DLLs, so Wine needs nothing beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
