# loader_optional_part(OPTION PACKAGE): sets OPTION_ENABLED when the part is to be built.
# ON needs the package, OFF never builds it, AUTO builds it when the package is there;
# a project that includes ours never builds our tests or benchmarks.
function(loader_optional_part option package)
  set(enabled OFF)
  if(PROJECT_IS_TOP_LEVEL AND NOT ${option} STREQUAL "OFF")
    if(${option} STREQUAL "AUTO")
      find_package(${package} QUIET)
      set(enabled ${${package}_FOUND})
    else()
      find_package(${package} REQUIRED)
      set(enabled ON)
    endif()
  endif()
  set(${option}_ENABLED ${enabled} PARENT_SCOPE)
endfunction()
