# The PC's fonts come from Debian's console-data and are turned into tables at build time.
set(CONSOLE_FONTS_DIR /usr/share/consolefonts CACHE PATH "Where console-data keeps its fonts")
foreach(font default8x9.psf.gz default8x16.psf.gz)
  if(NOT EXISTS ${CONSOLE_FONTS_DIR}/${font})
    message(FATAL_ERROR "${CONSOLE_FONTS_DIR}/${font} is missing: install Debian's console-data")
  endif()
endforeach()

add_executable(psf2cpp tools/psf2cpp.cpp)
target_link_libraries(psf2cpp PRIVATE ZLIB::ZLIB)

# loader_font_table(OUT_VAR FONT SYMBOL GLYPHS ROWS): the first GLYPHS glyphs of FONT, ROWS rows
# each, as a table named SYMBOL; the generated source's path in OUT_VAR. Called in the folder
# whose target compiles it, as a generated source belongs to one folder's build.
function(loader_font_table out font symbol glyphs rows)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND psf2cpp ${CONSOLE_FONTS_DIR}/${font} ${source} ${symbol} ${glyphs} ${rows}
    DEPENDS psf2cpp ${CONSOLE_FONTS_DIR}/${font} VERBATIM)
  set(${out} ${source} PARENT_SCOPE)
endfunction()
