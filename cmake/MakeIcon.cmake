# The tool that draws the logo as an icon, for the installed program's icons and the page's.
add_executable(make_icon ${PROJECT_SOURCE_DIR}/tools/make_icon.cpp)
target_include_directories(make_icon PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(make_icon PRIVATE PNG::PNG)
set(loader_icon_logo ${PROJECT_SOURCE_DIR}/data/aqopic.h ${PROJECT_SOURCE_DIR}/data/palette.h)
