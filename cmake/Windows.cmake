# The build for Windows with MinGW-w64 (cmake/MinGW.cmake): the C libraries from Debian's source
# packages as for the web, and SDL2 as scripts/windows.sh built it from Debian's source, static.
include(cmake/SourceLibraries.cmake)
find_package(SDL2 CONFIG REQUIRED)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)
# The program has a main of its own and is a console program: SDL's WinMain is not wanted.
target_compile_definitions(PkgConfig::SDL2 INTERFACE SDL_MAIN_HANDLED)
find_package(Threads REQUIRED)
# MinGW's localtime_r and its kin, as POSIX has them.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
