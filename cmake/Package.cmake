# The Debian package, made by `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does both).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltor)
set(CPACK_PACKAGE_VENDOR "veltor maintainers")
set(CPACK_PACKAGE_CONTACT "veltor maintainers <maintainers@users.noreply.c-seed-4d967615.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make hidden-image stereograms from a depth map and a pattern tile")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description)
# Debian's programs live under /usr whatever prefix the build was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_STRIP ${CMAKE_STRIP})
set(CPACK_VELTOR_PROGRAMS veltor veltor-window veltor-depthmap veltor-hide)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# veltor loads libchafa only when it first needs it, and dpkg-shlibdeps sees only
# the libraries a program links: its dependency is taken here from the installed
# library's shlibs file, as dpkg-shlibdeps would take it. SDL, loaded the same
# way, is linked by veltor-window, so dpkg-shlibdeps names it already.
set(veltor_loaded_depends)
foreach(package libchafa0)
  execute_process(COMMAND dpkg-query --control-show ${package} shlibs OUTPUT_VARIABLE shlibs
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND shlibs MATCHES "^[^ \n]+ [^ \n]+ ([^\n]+)")
    list(APPEND veltor_loaded_depends "${CMAKE_MATCH_1}")
  else()
    list(APPEND veltor_loaded_depends ${package})
  endif()
endforeach()
list(JOIN veltor_loaded_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
