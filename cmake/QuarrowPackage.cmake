# Release packages, made by cpack from an install of this build. On Linux:
# a Debian package of the command (component "command") and a tarball of the
# whole install tree. On Windows: a zip of the program and its documents
# (component "portable"). The presets "package" and "package-windows" make
# them, statically linked, into build/packages/.

set(CPACK_PACKAGE_NAME quarrow)
set(CPACK_PACKAGE_VENDOR "The quarrow authors")
set(CPACK_PACKAGE_CONTACT "The quarrow authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unpack ASAR archives, strictly and safely")
set(CPACK_PACKAGE_DESCRIPTION "quarrow unpacks one ASAR archive into a directory. \
It checks the whole header before it writes anything, never writes outside \
the output directory, and reports the first failure in one line.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL portable)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  # One folder to unpack, as the tarball has.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR TGZ DEB)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  # The tarball is the whole tree; the Debian package the command alone.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL command)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_DEBIAN_PACKAGE_NAME quarrow)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends lists the shared libraries the executable really loads (found
  # with file and dpkg-shlibdeps): none when it is linked statically.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
