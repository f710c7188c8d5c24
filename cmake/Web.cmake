# The build with emscripten: the headless program for node and the page. The libraries the
# native build takes from the system are compiled from Debian's source packages
# (cmake/SourceLibraries.cmake); the page has no window layer of SDL.
# The program's C++ throws to end the show (ProgramExit) and catches it.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

include(cmake/SourceLibraries.cmake)

find_package(Threads REQUIRED)

# Programs run under node see the host's files as they are.
function(loader_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
endfunction()

# After every folder has made its targets.
function(loader_web_targets)
  loader_node_program(psf2cpp)
  loader_node_program(loader)
  loader_node_program(make_icon)
  # The node program under the native one's name and command line.
  file(WRITE ${CMAKE_BINARY_DIR}/loader-node
       "#!/bin/sh\n# Node 20's own fetch cannot load this emscripten's wasm from a file.\nexec node --no-experimental-fetch \"$(dirname \"$0\")/loader.js\" \"$@\"\n")
  file(CHMOD ${CMAKE_BINARY_DIR}/loader-node PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL loader_web_targets)

# The audio worklet's chip: the program's own chip and its writes played at their samples, a
# standalone module of a few tens of kilobytes. It throws nothing, so it needs none of the glue
# the program's exceptions need.
set(page_dir ${PROJECT_SOURCE_DIR}/web/page)
add_executable(loader_chip ${PROJECT_SOURCE_DIR}/src/runtime/web/WorkletChip.cpp
               ${PROJECT_SOURCE_DIR}/src/runtime/sound/Opl2Chip.cpp)
target_include_directories(loader_chip PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(loader_chip PRIVATE source_nukedopl)
set_target_properties(loader_chip PROPERTIES SUFFIX .wasm)
target_compile_options(loader_chip PRIVATE -O2 -fno-exceptions)
target_link_options(loader_chip PRIVATE -O2 -fno-exceptions -sSTANDALONE_WASM=1 --no-entry -sINITIAL_MEMORY=2MB
                    -sTOTAL_STACK=64KB)
set(embedded ${CMAKE_BINARY_DIR}/page/embedded.js)
add_custom_command(OUTPUT ${embedded}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/page
  COMMAND node ${PROJECT_SOURCE_DIR}/web/tools/embed.mjs ${page_dir}/worklet.js $<TARGET_FILE:loader_chip> ${embedded}
  DEPENDS loader_chip ${page_dir}/worklet.js ${PROJECT_SOURCE_DIR}/web/tools/embed.mjs
          ${PROJECT_SOURCE_DIR}/web/tools/packed.mjs VERBATIM)
add_custom_target(loader_page_embedded DEPENDS ${embedded})

# The page: one HTML file with everything in it. emcc makes the program in page/ (its loader.js
# would otherwise be the node program's name) and the assembler puts it in build-web/loader.html.
add_executable(loader_page ${page_dir}/main.cpp)
loader_sees_everything(loader_page)
target_link_libraries(loader_page PRIVATE show_sequence loader_web)
add_dependencies(loader_page loader_page_embedded)
set_target_properties(loader_page PROPERTIES OUTPUT_NAME loader RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page
  LINK_DEPENDS "${page_dir}/page.js;${page_dir}/library.js;${embedded}")
# What never sleeps, so that the page's sleep need not unwind through it: the options' parser,
# the captures, the headless clock, the look ahead of --start and the setting up of a jump's
# replay, the drawing, the standard library's streams and strings. Left to themselves they are made ready to unwind for their calls through pointers,
# and the page is a quarter larger.
string(CONCAT page_never_sleeps "["
    "'CLI::*','std::__2::basic_*','std::__2::__fs::*','std::__2::num_*','std::__2::time_*',"
    "'std::__2::ctype*','std::__2::codecvt*','std::__2::locale*','std::__2::__time_get*',"
    "'std::__2::numpunct*','std::__2::ios_base*','std::__2::istreambuf*','std::__2::ostreambuf*',"
    "'host::SoundOutputs::*','host::WindowCommands::*','host::parseOptions*','host::parseScaling*',"
    "'rt::OplTap::*','rt::OutputFile::*','rt::ProgressWatch::*','rt::SnapshotTaker::*','rt::Trace::*',"
    "'rt::VideoEncoder::*','rt::VideoFrame::*','rt::VideoRecorder::*','rt::PlayedWav::*',"
    "'rt::couldNotWrite*','rt::shownName*','rt::writePng*','rt::writeSnapshot*',"
    "'rt::BackgroundWavRender::*','rt::DroWriter::*','rt::HeadlessBackend::*',"
    "'rt::OplRenderer::*','rt::WavRender::*','rt::WavWriter::*','rt::PageAudio::*',"
    "'rt::PictureTracker::*','rt::Scaler::*','rt::fourByThreePicture*','rt::keyByName*',"
    "'rt::makeAxisMap*','rt::parseKeyScript*','rt::PagePresenter::*','rt::FramePacing::*',"
    "'rt::PageHost::*','rt::PagePlatform::takeEvents*','rt::PagePlatform::looked*',"
    "'host::replayKeys*','host::keysBesides*','host::SceneLog::*',"
    "'host::(anonymous namespace)::Run::startAgain*','host::(anonymous namespace)::Run::makeMachine*',"
    "'host::rehearse*'"
    "]")
target_link_options(loader_page PRIVATE
  -Oz -sENVIRONMENT=web -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['page_sleep_until']" "-sASYNCIFY_REMOVE=${page_never_sleeps}"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=32MB
  "SHELL:--pre-js ${embedded}" "SHELL:--pre-js ${page_dir}/page.js" "SHELL:--js-library ${page_dir}/library.js")
# The logo as the page's icon, in the page itself: a browser asks no server for one.
include(cmake/MakeIcon.cmake)
set(page_icon ${CMAKE_BINARY_DIR}/page/icon.png)
add_custom_command(OUTPUT ${page_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/page
  COMMAND make_icon 32 ${page_icon}
  DEPENDS make_icon ${loader_icon_logo} VERBATIM)
add_custom_target(loader_page_icon DEPENDS ${page_icon})
add_dependencies(loader_page loader_page_icon)
# The page's own scripts, outside the program: they speak for the page before the program runs
# and when it cannot; start.js, last, runs the program.
set(page_scripts ${page_dir}/messages.js ${page_dir}/query.js ${page_dir}/keys.js ${page_dir}/touch.js
    ${page_dir}/controls.js ${page_dir}/captures.js ${page_dir}/start.js)
add_custom_command(TARGET loader_page POST_BUILD
  COMMAND node ${PROJECT_SOURCE_DIR}/web/tools/assemble.mjs ${page_dir}/shell.html ${CMAKE_BINARY_DIR}/page/loader.js
          ${CMAKE_BINARY_DIR}/page/loader.wasm ${page_icon} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/loader.html
          ${page_scripts} VERBATIM)
set_property(TARGET loader_page APPEND PROPERTY LINK_DEPENDS
  "${page_dir}/shell.html;${PROJECT_SOURCE_DIR}/web/tools/assemble.mjs;${PROJECT_SOURCE_DIR}/web/tools/packed.mjs")
set_property(TARGET loader_page APPEND PROPERTY LINK_DEPENDS "${page_icon};${page_scripts}")
