# flightlcd_headers(<target> <PUBLIC|PRIVATE|INTERFACE> [FOLDER | headers...]): a target's include path.
# Sources include headers by their path from the source root ("controls/LcdControl.h"). Putting the
# root itself on the include path would let any file include any header, so each target gets an
# include folder of its own in the build tree holding links to just its headers. A file can then
# include only the headers of its own target and of the targets it links: the link lines are the
# dependency picture, and the compiler keeps the code to it.
# - FOLDER: the whole folder of the target, for a folder that is one target (a new header there
#   needs no listing).
# - headers: those files; none named: the .h files among the target's sources, for a folder that
#   holds several targets.
function(flightlcd_headers target scope)
  get_target_property(source_dir ${target} SOURCE_DIR)
  string(TOLOWER ${scope} kind)
  set(include_dir ${CMAKE_BINARY_DIR}/include/${target}-${kind})
  file(REMOVE_RECURSE ${include_dir})
  if(ARGN STREQUAL "FOLDER")
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source_dir})
    cmake_path(GET name PARENT_PATH parent)
    file(MAKE_DIRECTORY ${include_dir}/${parent})
    file(CREATE_LINK ${source_dir} ${include_dir}/${name} SYMBOLIC)
    target_include_directories(${target} ${scope} ${include_dir})
    return()
  endif()
  set(headers ${ARGN})
  if(NOT headers)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.h$")
        list(APPEND headers ${source})
      endif()
    endforeach()
  endif()
  foreach(header IN LISTS headers)
    cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${path})
    cmake_path(GET name PARENT_PATH folder)
    file(MAKE_DIRECTORY ${include_dir}/${folder})
    file(CREATE_LINK ${path} ${include_dir}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${include_dir})
endfunction()
