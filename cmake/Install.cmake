# Installs the program as a Debian one: the binary, its manual page, a desktop entry, icons
# drawn from the logo at build time and AppStream metadata; debian/ makes a package of it.
include(GNUInstallDirs)

set(LOADER_APP_ID io.github.aqo.loader)
set(LOADER_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(LOADER_ICON_SIZES 16 22 24 32 48 64 128 256 512)
# The window's own icon: what window managers show in title bars and task switchers.
set(LOADER_WINDOW_ICON_SIZE 64)

include(cmake/MakeIcon.cmake)
set(loader_icon_files)
foreach(size IN LISTS LOADER_ICON_SIZES)
  set(dir ${PROJECT_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
  add_custom_command(OUTPUT ${dir}/${LOADER_APP_ID}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND make_icon ${size} ${dir}/${LOADER_APP_ID}.png
    DEPENDS make_icon ${loader_icon_logo} VERBATIM)
  list(APPEND loader_icon_files ${dir}/${LOADER_APP_ID}.png)
  install(FILES ${dir}/${LOADER_APP_ID}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Generated under the window's own include path, so the window includes no folder of the show.
set(loader_window_icon ${PROJECT_BINARY_DIR}/generated/runtime/window/WindowIconPixels.h)
add_custom_command(OUTPUT ${loader_window_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/runtime/window
  COMMAND make_icon ${LOADER_WINDOW_ICON_SIZE} ${loader_window_icon} WINDOW_ICON
  DEPENDS make_icon ${loader_icon_logo} VERBATIM)
add_custom_target(loader_window_icon DEPENDS ${loader_window_icon})
add_dependencies(loader_window loader_window_icon)
target_include_directories(loader_window PRIVATE ${PROJECT_BINARY_DIR}/generated)

# Debian keeps manual pages compressed, without a time stamp in them.
set(loader_man_page ${PROJECT_BINARY_DIR}/man/loader.6.gz)
add_custom_command(OUTPUT ${loader_man_page}
  COMMAND ${CMAKE_COMMAND} -E copy ${LOADER_PACKAGING_DIR}/loader.6 ${PROJECT_BINARY_DIR}/man/loader.6
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/man/loader.6
  DEPENDS ${LOADER_PACKAGING_DIR}/loader.6 VERBATIM)
# The changelog and the copyright are the Debian package's, so that every install says the same.
set(LOADER_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/debian)
set(loader_changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${loader_changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${LOADER_DEBIAN_DIR}/changelog ${PROJECT_BINARY_DIR}/doc/changelog
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${LOADER_DEBIAN_DIR}/changelog VERBATIM)

add_custom_target(loader_install_files ALL DEPENDS ${loader_icon_files} ${loader_man_page} ${loader_changelog})

install(TARGETS loader RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${loader_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# Where bash-completion loads a command's completion from when it is first completed.
install(FILES ${LOADER_PACKAGING_DIR}/loader.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME loader)
install(FILES ${LOADER_PACKAGING_DIR}/${LOADER_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LOADER_PACKAGING_DIR}/${LOADER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LOADER_DEBIAN_DIR}/copyright ${loader_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
