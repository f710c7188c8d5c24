# The PC's fonts come from Debian's console-data and are turned into tables at build time.
set(CONSOLE_FONTS_DIR /usr/share/consolefonts CACHE PATH "Where console-data keeps its fonts")
foreach(font default8x9.psf.gz default8x16.psf.gz)
  if(NOT EXISTS ${CONSOLE_FONTS_DIR}/${font})
    message(FATAL_ERROR "${CONSOLE_FONTS_DIR}/${font} is missing: install Debian's console-data")
  endif()
endforeach()

add_executable(psf2cpp tools/psf2cpp.cpp)
target_link_libraries(psf2cpp PRIVATE ZLIB::ZLIB)

set(FONT_OUT ${CMAKE_BINARY_DIR}/generated)
# Rows 0-7 of the first 128 glyphs of the 8x9 font are the BIOS 8x8 character set.
add_custom_command(OUTPUT ${FONT_OUT}/bios_font8x8.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_OUT}
  COMMAND psf2cpp ${CONSOLE_FONTS_DIR}/default8x9.psf.gz ${FONT_OUT}/bios_font8x8.cpp biosFont8x8 128 8
  DEPENDS psf2cpp ${CONSOLE_FONTS_DIR}/default8x9.psf.gz VERBATIM)
add_custom_command(OUTPUT ${FONT_OUT}/vga_font8x16.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_OUT}
  COMMAND psf2cpp ${CONSOLE_FONTS_DIR}/default8x16.psf.gz ${FONT_OUT}/vga_font8x16.cpp vgaFont8x16 256 16
  DEPENDS psf2cpp ${CONSOLE_FONTS_DIR}/default8x16.psf.gz VERBATIM)
set(LOADER_BIOS_FONT_SOURCE ${FONT_OUT}/bios_font8x8.cpp)
set(LOADER_VGA_FONT_SOURCE ${FONT_OUT}/vga_font8x16.cpp)
