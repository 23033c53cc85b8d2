# Installs quarrow in the GNU layout: the command, its manual page and
# documents, the static library with its header, a CMake package and a
# pkg-config file.
#
# Components: "command" is what a user of the command needs (the Debian
# package holds exactly that); "development" is the library and what finds
# it. A full install has both. On Windows, "portable" lays out the release
# zip flat, the program beside its documents; a full install leaves it out.

include(CMakePackageConfigHelpers)

set(QUARROW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/quarrow)

# quarrow-inspect and quarrow-pack are left out of builds without CLI11.
set(QUARROW_PROGRAMS quarrow)
set(QUARROW_MANUAL_PAGES ${PROJECT_SOURCE_DIR}/docs/quarrow.1)
if(TARGET quarrow-inspect)
  list(APPEND QUARROW_PROGRAMS quarrow-inspect)
  list(APPEND QUARROW_MANUAL_PAGES ${PROJECT_SOURCE_DIR}/docs/quarrow-inspect.1)
endif()
if(TARGET quarrow-pack)
  list(APPEND QUARROW_PROGRAMS quarrow-pack)
  list(APPEND QUARROW_MANUAL_PAGES ${PROJECT_SOURCE_DIR}/docs/quarrow-pack.1)
endif()

install(TARGETS ${QUARROW_PROGRAMS}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT command)
if(WIN32)
  install(FILES ${QUARROW_MANUAL_PAGES}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)
else()
  # Compressed as Debian's policy asks, and without a name or time stamp in
  # the gzip header, so that each build gives the same bytes.
  set(QUARROW_COMPRESSED_PAGES)
  foreach(page IN LISTS QUARROW_MANUAL_PAGES)
    get_filename_component(name ${page} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND gzip -9nc ${page} > ${compressed}
      DEPENDS ${page} VERBATIM)
    list(APPEND QUARROW_COMPRESSED_PAGES ${compressed})
  endforeach()
  add_custom_target(quarrow_manual_pages ALL DEPENDS ${QUARROW_COMPRESSED_PAGES})
  install(FILES ${QUARROW_COMPRESSED_PAGES}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)
  # Where Debian looks for a package's licence.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright COMPONENT command)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT command)

if(WIN32)
  install(TARGETS ${QUARROW_PROGRAMS}
    RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
endif()

install(TARGETS quarrow_core EXPORT quarrowTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/quarrow/quarrow.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quarrow COMPONENT development)

# find_package(quarrow CONFIG): the imported target quarrow::quarrow.
install(EXPORT quarrowTargets NAMESPACE quarrow:: FILE quarrow-targets.cmake
  DESTINATION ${QUARROW_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quarrow-config.cmake.in
  ${PROJECT_BINARY_DIR}/quarrow-config.cmake
  INSTALL_DESTINATION ${QUARROW_INSTALL_CMAKEDIR})
# Before 1.0 a new minor version may change the interface.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(QUARROW_COMPATIBILITY SameMinorVersion)
else()
  set(QUARROW_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quarrow-config-version.cmake
  COMPATIBILITY ${QUARROW_COMPATIBILITY})
install(FILES ${PROJECT_BINARY_DIR}/quarrow-config.cmake
  ${PROJECT_BINARY_DIR}/quarrow-config-version.cmake
  DESTINATION ${QUARROW_INSTALL_CMAKEDIR} COMPONENT development)

# quarrow.pc finds its prefix from where it lies, so that an install tree
# (such as the release tarball) works wherever it is unpacked.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(QUARROW_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(QUARROW_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(QUARROW_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH QUARROW_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" QUARROW_PC_UP "${QUARROW_PC_UP}")
  set(QUARROW_PC_PREFIX "\${pcfiledir}/${QUARROW_PC_UP}")
  set(QUARROW_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(QUARROW_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
# What a static link needs besides the library: the platform's SHA-256.
if(WIN32)
  set(QUARROW_PC_REQUIRES_PRIVATE "")
  set(QUARROW_PC_LIBS_PRIVATE "-lbcrypt")
else()
  set(QUARROW_PC_REQUIRES_PRIVATE "libcrypto")
  set(QUARROW_PC_LIBS_PRIVATE "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quarrow.pc.in ${PROJECT_BINARY_DIR}/quarrow.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quarrow.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
