# glean_library(NAME SOURCES... HEADERS... [LINKS lib...] [PRIVATE_LINKS lib...])
#
# A library of one layer. Its headers are published in an include root of its
# own in the build tree (a symbolic link per header, under the header's path in
# the source tree, so `#include "common/dos/dos_path.h"` names the library by its folder).
# No target gets the source tree itself as an include directory, so a file can
# only include the headers of the libraries that its target links: a header of
# a layer it must not use is not found, and the build stops there.
function(glean_library name)
  cmake_parse_arguments(L "" "" "SOURCES;HEADERS;LINKS;PRIVATE_LINKS" ${ARGN})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  # Made anew at every configure: a header taken off the list is gone.
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS L_HEADERS)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${name}: no header ${source}")
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    get_filename_component(directory ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${directory})
    file(CREATE_LINK ${source} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${name} ${scope} ${root})
  if(L_LINKS)
    target_link_libraries(${name} ${scope} ${L_LINKS})
  endif()
  if(L_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE_LINKS})
  endif()
endfunction()
