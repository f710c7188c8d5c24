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

# After every folder has made its targets: the icon drawn by make_icon (under Wine) and the
# version information, compiled into the program.
enable_language(RC)
function(loader_windows_resources)
  set(LOADER_WINDOWS_ICON ${CMAKE_BINARY_DIR}/windows/loader.ico)
  add_custom_command(OUTPUT ${LOADER_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
    COMMAND make_icon ${LOADER_WINDOWS_ICON}
    DEPENDS make_icon ${PROJECT_SOURCE_DIR}/data/aqopic.h VERBATIM)
  add_custom_target(loader_windows_icon DEPENDS ${LOADER_WINDOWS_ICON})
  set(resources ${CMAKE_BINARY_DIR}/windows/loader.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/loader.rc.in ${resources} @ONLY)
  set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS ${LOADER_WINDOWS_ICON})
  target_sources(loader PRIVATE ${resources})
  add_dependencies(loader loader_windows_icon)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL loader_windows_resources)
