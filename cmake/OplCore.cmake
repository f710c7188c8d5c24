# The Nuked OPL3 core the sound layer links, as the target loader_opl_core. Debian builds
# libadplug at -O2; the same nukedopl.c at -O3 gives the same samples in fewer cycles, so when
# adplug's Debian source package is at hand (scripts/debian-source.sh unpacks it into debian-src/)
# the core is compiled from it. Otherwise, or with LOADER_OPL_SOURCE=OFF, the installed libadplug.
set(LOADER_OPL_SOURCE "" CACHE STRING
    "adplug's unpacked Debian source to build the OPL core from: a folder; empty for debian-src/ when fetched; OFF for the installed libadplug")

set(LOADER_OPL_FETCHED ${PROJECT_SOURCE_DIR}/debian-src)
set(opl_source "")
set(opl_explicit OFF)
if(LOADER_OPL_SOURCE STREQUAL "")
  # Found again at every build: a fetch after configuring switches the build to the source.
  file(GLOB opl_marker CONFIGURE_DEPENDS ${LOADER_OPL_FETCHED}/.state/adplug.complete)
  if(opl_marker)
    file(GLOB opl_source LIST_DIRECTORIES true ${LOADER_OPL_FETCHED}/adplug-*)
    list(FILTER opl_source INCLUDE REGEX "/adplug-[^/]*$")
    list(LENGTH opl_source opl_count)
    if(NOT opl_count EQUAL 1)
      message(FATAL_ERROR "Expected one unpacked adplug source in ${LOADER_OPL_FETCHED}, found '${opl_source}': "
                          "remove the folder to fetch it again")
    endif()
  endif()
elseif(NOT LOADER_OPL_SOURCE STREQUAL "OFF")
  get_filename_component(opl_source ${LOADER_OPL_SOURCE} ABSOLUTE)
  set(opl_explicit ON)
endif()

if(opl_source)
  if(NOT EXISTS ${opl_source}/src/nukedopl.c OR NOT EXISTS ${opl_source}/src/nukedopl.h)
    message(FATAL_ERROR "LOADER_OPL_SOURCE: ${opl_source} is not adplug's source (no src/nukedopl.c and src/nukedopl.h)")
  endif()
  # The sound layer includes the installed header and links the source's code: they must agree.
  set(opl_installed_header ${ADPLUG_INCLUDEDIR}/adplug/nukedopl.h)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${opl_source}/src/nukedopl.h ${opl_installed_header}
                  RESULT_VARIABLE opl_header_differs OUTPUT_QUIET ERROR_QUIET)
  if(opl_header_differs)
    message(FATAL_ERROR "${opl_source}/src/nukedopl.h is not the installed ${opl_installed_header}: the OPL core "
                        "would be built from another adplug than the one whose header the program includes. Fetch the "
                        "source of the installed libadplug-dev, or configure with -DLOADER_OPL_SOURCE=OFF")
  endif()
  # A core built from another Debian revision than the installed library might sound different.
  find_program(LOADER_DPKG_QUERY dpkg-query)
  if(LOADER_DPKG_QUERY AND EXISTS ${opl_source}/debian/changelog)
    execute_process(COMMAND ${LOADER_DPKG_QUERY} -W -f=\${Version} libadplug-dev
                    OUTPUT_VARIABLE opl_installed_version RESULT_VARIABLE opl_query_failed ERROR_QUIET)
    file(STRINGS ${opl_source}/debian/changelog opl_changelog_head LIMIT_COUNT 1)
    string(REGEX MATCH "\\(([^)]*)\\)" opl_match "${opl_changelog_head}")
    set(opl_source_version ${CMAKE_MATCH_1})
    if(NOT opl_query_failed AND NOT opl_source_version STREQUAL opl_installed_version)
      set(opl_mismatch "${opl_source} is adplug ${opl_source_version}, the installed libadplug-dev is ${opl_installed_version}")
      if(opl_explicit)
        message(FATAL_ERROR "LOADER_OPL_SOURCE: ${opl_mismatch}")
      endif()
      message(WARNING "${opl_mismatch}: building with the installed libadplug. Remove ${LOADER_OPL_FETCHED} to fetch the source again")
      set(opl_source "")
    endif()
  endif()
endif()

set(opl_rest ${PROJECT_SOURCE_DIR}/src/runtime/sound/core)
if(opl_source)
  # OplRest.c includes nukedopl.c, third-party code seen as a system header: without our warnings.
  add_library(loader_opl_core STATIC ${opl_rest}/OplRest.c)
  target_include_directories(loader_opl_core SYSTEM PRIVATE ${opl_source}/src)
  target_include_directories(loader_opl_core SYSTEM PUBLIC ${ADPLUG_INCLUDEDIR})
  target_compile_options(loader_opl_core PRIVATE -O3)
  set(LOADER_OPL_FROM_SOURCE ON)
  message(STATUS "OPL core: nukedopl.c at -O3 from ${opl_source}")
else()
  add_library(loader_opl_core STATIC ${opl_rest}/OplRestInstalled.c)
  target_link_libraries(loader_opl_core PUBLIC PkgConfig::ADPLUG)
  set(LOADER_OPL_FROM_SOURCE OFF)
  message(STATUS "OPL core: the installed libadplug")
endif()

# Debian's libadplug itself, for the tests and benchmarks that open it beside the program's core.
find_library(LOADER_INSTALLED_ADPLUG NAMES adplug HINTS ${ADPLUG_LIBRARY_DIRS} ${ADPLUG_LIBDIR})
