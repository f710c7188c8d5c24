# The C libraries the native build takes from the system, compiled here from Debian's source
# packages (scripts/debian-source.sh unpacks them into LOADER_DEBIAN_SOURCES), for the builds
# whose target system has no Debian packages: the web and Windows. CLI11 and toml++ are headers
# only, taken from Debian's packages of them.
set(LOADER_DEBIAN_SOURCES "" CACHE PATH "Where scripts/debian-source.sh unpacked Debian's source packages")
foreach(package zlib libpng libdeflate adplug)
  file(GLOB found LIST_DIRECTORIES true "${LOADER_DEBIAN_SOURCES}/${package}*")
  list(FILTER found EXCLUDE REGEX "[.](dsc|xz|gz|bz2)$")
  if(NOT found)
    message(FATAL_ERROR "No ${package} source in '${LOADER_DEBIAN_SOURCES}': fetch it with scripts/debian-source.sh (scripts/web.sh and scripts/windows.sh do)")
  endif()
  list(GET found 0 source)
  string(TOUPPER ${package} name)
  set(${name}_SOURCE ${source})
endforeach()

# Third-party C code is built as its packages build it, without our warnings.
function(loader_third_party name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE -w)
endfunction()

set(zlib_names adler32 compress crc32 deflate gzclose gzlib gzread gzwrite inffast inflate inftrees trees uncompr zutil)
list(TRANSFORM zlib_names PREPEND ${ZLIB_SOURCE}/)
list(TRANSFORM zlib_names APPEND .c)
loader_third_party(source_zlib ${zlib_names})
target_include_directories(source_zlib SYSTEM PUBLIC ${ZLIB_SOURCE})
# As its configure script finds them on a POSIX system; its users see the same z_off_t.
target_compile_definitions(source_zlib PUBLIC HAVE_UNISTD_H HAVE_STDARG_H)
add_library(ZLIB::ZLIB ALIAS source_zlib)

set(png_names png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
    pngwtran pngwutil)
list(TRANSFORM png_names PREPEND ${LIBPNG_SOURCE}/)
list(TRANSFORM png_names APPEND .c)
configure_file(${LIBPNG_SOURCE}/scripts/pnglibconf.h.prebuilt ${CMAKE_BINARY_DIR}/source-include/pnglibconf.h COPYONLY)
loader_third_party(source_png ${png_names})
target_include_directories(source_png SYSTEM PUBLIC ${LIBPNG_SOURCE} ${CMAKE_BINARY_DIR}/source-include)
target_link_libraries(source_png PUBLIC source_zlib)
add_library(PNG::PNG ALIAS source_png)

file(GLOB deflate_sources ${LIBDEFLATE_SOURCE}/lib/*.c)
# On x86 the checksums and the decompressor pick their SIMD forms at run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  file(GLOB deflate_x86 ${LIBDEFLATE_SOURCE}/lib/x86/*.c)
  list(APPEND deflate_sources ${deflate_x86})
endif()
loader_third_party(source_deflate ${deflate_sources})
target_include_directories(source_deflate SYSTEM PUBLIC ${LIBDEFLATE_SOURCE})
add_library(PkgConfig::LIBDEFLATE ALIAS source_deflate)

# The Nuked OPL3 core of adplug, found as <adplug/nukedopl.h> as the installed package has it.
configure_file(${ADPLUG_SOURCE}/src/nukedopl.h ${CMAKE_BINARY_DIR}/source-include/adplug/nukedopl.h COPYONLY)
# OplRest.c includes nukedopl.c, seen as a system header: without our warnings.
add_library(source_nukedopl STATIC ${PROJECT_SOURCE_DIR}/src/runtime/sound/core/OplRest.c)
target_include_directories(source_nukedopl SYSTEM PRIVATE ${ADPLUG_SOURCE}/src)
target_include_directories(source_nukedopl SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/source-include)
add_library(loader_opl_core ALIAS source_nukedopl)

# CLI11 is headers only: Debian's libcli11-dev, seen without the rest of the host's headers.
set(CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11's headers (Debian's libcli11-dev)")
if(NOT EXISTS ${CLI11_HEADERS}/CLI.hpp)
  message(FATAL_ERROR "${CLI11_HEADERS}/CLI.hpp is missing: install Debian's libcli11-dev")
endif()
file(COPY ${CLI11_HEADERS}/ DESTINATION ${CMAKE_BINARY_DIR}/source-include/CLI)
add_library(source_cli11 INTERFACE)
target_include_directories(source_cli11 SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/source-include)
add_library(CLI11::CLI11 ALIAS source_cli11)

# toml++ the same way, in its headers-only form: Debian's libtomlplusplus-dev.
set(TOMLPLUSPLUS_HEADERS /usr/include/toml++ CACHE PATH "toml++'s headers (Debian's libtomlplusplus-dev)")
if(NOT EXISTS ${TOMLPLUSPLUS_HEADERS}/toml.h)
  message(FATAL_ERROR "${TOMLPLUSPLUS_HEADERS}/toml.h is missing: install Debian's libtomlplusplus-dev")
endif()
file(COPY ${TOMLPLUSPLUS_HEADERS}/ DESTINATION ${CMAKE_BINARY_DIR}/source-include/toml++)
add_library(source_tomlplusplus INTERFACE)
target_include_directories(source_tomlplusplus SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/source-include)
target_compile_definitions(source_tomlplusplus INTERFACE TOML_HEADER_ONLY=1)
add_library(PkgConfig::TOMLPLUSPLUS ALIAS source_tomlplusplus)

