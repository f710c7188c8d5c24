# loader_layer(NAME SOURCES...): one static library per folder of the program, its
# headers found from src/ (and data/ from the top), built with the project's flags.
function(loader_layer name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
endfunction()
