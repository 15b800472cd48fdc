# Run by cpack on the files it is about to pack: Debian's programs carry neither
# symbols nor the compiler's notes.
foreach(program IN LISTS CPACK_VELTOR_PROGRAMS)
  set(file ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/${program})
  execute_process(COMMAND ${CPACK_STRIP} --remove-section=.comment --remove-section=.note ${file}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
