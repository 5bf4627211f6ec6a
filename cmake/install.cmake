# Where `cmake --install` puts the door: the programs in bin/, the built banks
# and the screens in share/quizdoor/, the man pages and the README with the
# package's copyright and changelog; then the Debian package (scripts/package).

set(QVX_PROGRAMS quizdoor quizsetup quizbank qvxmonth qvxcfg quizdoor-dir)
install(TARGETS ${QVX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${BANK_FILES} ${SHOWN_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/quizdoor)

# Man pages and the changelog go compressed, as Debian wants them.
set(QVX_COMPRESSED)
function(qvx_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(QVX_COMPRESSED ${QVX_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
set(QVX_MAN_PAGES)
foreach(program ${QVX_PROGRAMS})
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
  qvx_gzip(${CMAKE_SOURCE_DIR}/man/${program}.1 ${page})
  list(APPEND QVX_MAN_PAGES ${page})
endforeach()
set(QVX_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
qvx_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${QVX_CHANGELOG})
add_custom_target(compressed_docs ALL DEPENDS ${QVX_COMPRESSED})

install(FILES ${QVX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${QVX_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in the build directory.
set(QVX_MAINTAINER "quizdoor maintainers <maintainers@quizdoor.invalid>"
  CACHE STRING "The Debian package's maintainer, Name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quizdoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description)
set(CPACK_PACKAGE_CONTACT "${QVX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QVX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
