# `cpack` in the build folder: a Debian package (.deb) of the program and its
# manual page, and an .rpm of the same where rpmbuild is installed. Both also
# carry the licence; finish_package_tree.cmake gives the tree its final form.
set(QVSUM_PACKAGE_CONTACT "QVSUM maintainers <qvsum@example.org>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_NAME qvsum)
set(CPACK_PACKAGE_VENDOR "QVSUM maintainers")
set(CPACK_PACKAGE_CONTACT "${QVSUM_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "summarise a message tosser's log into a report of message areas")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "QVSUM reads a Quorvex message tosser's activity log and appends to the"
  "report file qvsum.rpt, in the current folder, a report of the message"
  "areas tossed and scanned, each with its count and a total. It runs in a"
  "terminal, shows its progress on the screen and needs nothing but the log.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Stripping is the finishing script's, which also drops the compiler's notes.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/finish_package_tree.cmake")
set(CPACK_QVSUM_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_QVSUM_STRIP "${CMAKE_STRIP}")
set(CPACK_QVSUM_PROGRAM "${CMAKE_INSTALL_BINDIR}/qvsum")
set(CPACK_QVSUM_MANUAL_PAGE "${CMAKE_INSTALL_MANDIR}/man1/qvsum.1")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(QVSUM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QVSUM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from the libraries qvsum links
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

find_program(QVSUM_RPMBUILD rpmbuild)
if(QVSUM_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_RELOCATABLE OFF)  # installs under /usr, as the .deb does
# The folders the system's own packages own stay theirs, and the package is
# its files alone, whatever the building machine's rpm adds by default.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/qvsum/LICENSE")
include(CPack)
