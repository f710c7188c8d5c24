# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread) and
# running the build's own tools (psf2cpp, make_icon) and the tests under Wine. Every program is
# linked static (under Wine no MinGW runtime DLL is on the path) and stripped.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LOADER_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LOADER_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOADER_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LOADER_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LOADER_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
# Debian 12's wine64 is not on PATH.
find_program(LOADER_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LOADER_WINE64})
