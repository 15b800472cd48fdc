# The layer rule, checked by every build: each library of ours is linked whole into
# an empty program with only the libraries it says it uses, so a call to a layer
# above it is an undefined reference here, even where the programs themselves
# (which link every layer) would resolve it.
get_property(veltor_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(library IN LISTS veltor_targets)
  get_target_property(type ${library} TYPE)
  if(NOT library MATCHES "^veltor_" OR NOT type STREQUAL "STATIC_LIBRARY")
    continue()
  endif()
  add_executable(layer-check-${library} ${CMAKE_SOURCE_DIR}/cmake/LayerCheck.cpp)
  target_link_libraries(layer-check-${library} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(layer-check-${library} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-check)
endforeach()
