# The layer rule, checked by every build. Each library of ours is linked whole into
# an empty program with only the libraries it says it uses, so a call to a layer
# above it is an undefined reference here, even where the programs themselves
# (which link every layer) would resolve it; the page's build leaves that to the
# others, which link the same layers. The includes are held to the same list,
# and the list to ARCHITECTURE's table of layers, by cmake/LayerRule.cmake.
get_property(veltor_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
if(EMSCRIPTEN)
  get_property(page_targets DIRECTORY ${CMAKE_SOURCE_DIR}/src/frontends/web PROPERTY BUILDSYSTEM_TARGETS)
  list(APPEND veltor_targets ${page_targets})
endif()
foreach(library IN LISTS veltor_targets)
  get_target_property(type ${library} TYPE)
  if(EMSCRIPTEN OR NOT library MATCHES "^veltor_" OR NOT type STREQUAL "STATIC_LIBRARY")
    continue()
  endif()
  add_executable(layer-check-${library} ${CMAKE_SOURCE_DIR}/cmake/LayerCheck.cpp)
  target_link_libraries(layer-check-${library} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(layer-check-${library} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-check)
endforeach()

# Every library of ours a target links, directly or through another.
function(veltor_linked target out)
  set(linked)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(uses ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(uses ${current} LINK_LIBRARIES)
    endif()
    foreach(used IN LISTS uses)
      if(used MATCHES "^veltor_" AND TARGET ${used} AND NOT used IN_LIST linked AND NOT used STREQUAL target)
        list(APPEND linked ${used})
        list(APPEND pending ${used})
      endif()
    endforeach()
  endwhile()
  set(${out} ${linked} PARENT_SCOPE)
endfunction()

# A target's folders under src/: a layer library's own, or where its sources are.
function(veltor_folders target out)
  get_target_property(layer ${target} VELTOR_LAYER)
  if(layer)
    set(${out} ${layer} PARENT_SCOPE)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  set(folders)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${base})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${source})
    if(NOT relative MATCHES "^\\.\\./")
      get_filename_component(folder ${relative} DIRECTORY)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# What the check reads: for each target with sources under src/, its sources
# there, its own folders, and the libraries it links with their folders.
set(layer_manifest "")
set(checked)
foreach(target IN LISTS veltor_targets)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$" OR target MATCHES "^layer-check-")
    continue()
  endif()
  veltor_folders(${target} folders)
  if(NOT folders)
    continue()
  endif()
  set(sources)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(all_sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    foreach(source IN LISTS all_sources)
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${base})
      if(source MATCHES "^${CMAKE_SOURCE_DIR}/src/")
        list(APPEND sources ${source})
      endif()
    endforeach()
  endif()
  veltor_linked(${target} linked)
  set(linked_folders)
  foreach(library IN LISTS linked)
    veltor_folders(${library} library_folders)
    list(APPEND linked_folders ${library_folders})
  endforeach()
  list(REMOVE_DUPLICATES linked_folders)
  get_target_property(layer ${target} VELTOR_LAYER)
  if(NOT layer)
    set(layer "")
  endif()
  list(APPEND checked ${target})
  string(APPEND layer_manifest "set(\"${target}_sources\" \"${sources}\")\n"
                               "set(\"${target}_folders\" \"${folders}\")\n"
                               "set(\"${target}_linked\" \"${linked_folders}\")\n"
                               "set(\"${target}_layer\" \"${layer}\")\n")
endforeach()
string(PREPEND layer_manifest "set(targets \"${checked}\")\n")
set(layer_manifest_file ${CMAKE_BINARY_DIR}/layer-check/targets.cmake)
file(CONFIGURE OUTPUT ${layer_manifest_file} CONTENT "${layer_manifest}" @ONLY)

file(GLOB_RECURSE layer_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp)
set(layer_stamp ${CMAKE_BINARY_DIR}/layer-check/rule.stamp)
add_custom_command(OUTPUT ${layer_stamp}
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${layer_manifest_file} -DSOURCES=${CMAKE_SOURCE_DIR}/src
          -DGENERATED=${CMAKE_BINARY_DIR}/generated -DTABLE=${CMAKE_SOURCE_DIR}/doc/ARCHITECTURE.md
          -P ${CMAKE_SOURCE_DIR}/cmake/LayerRule.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${layer_stamp}
  DEPENDS ${layer_files} ${layer_manifest_file} ${CMAKE_SOURCE_DIR}/doc/ARCHITECTURE.md
          ${CMAKE_SOURCE_DIR}/cmake/LayerRule.cmake
  COMMENT "Checking the includes and the layer table against the layers")
add_custom_target(layer-rule ALL DEPENDS ${layer_stamp})
