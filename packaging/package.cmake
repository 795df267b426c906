# `cpack` in the build folder: a Debian package (.deb) of the program and its
# manual page where dpkg-shlibdeps and file are installed, an .rpm of the same
# where rpmbuild is; `cpack -G TGZ` the same files in a .tar.gz, and
# `make package_source` the source in one. Each carries the licence;
# finish_package_tree.cmake gives the binary packages' trees their final
# form, each_package.cmake refuses a package its tools cannot make right.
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
# Capitalised as RPM summaries are; Debian's synopsis starts in lower case.
set(CPACK_RPM_PACKAGE_SUMMARY "Summarise a message tosser's log into a report of message areas")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Stripping is the finishing script's, which also drops the compiler's notes.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/finish_package_tree.cmake")
set(CPACK_QVSUM_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_QVSUM_STRIP "${CMAKE_STRIP}")
set(CPACK_QVSUM_PROGRAM "${CMAKE_INSTALL_BINDIR}/qvsum")
set(CPACK_QVSUM_MANUAL_PAGE "${CMAKE_INSTALL_MANDIR}/man1/qvsum.1")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/each_package.cmake")

# Plain `cpack` makes the packages this machine has the tools for.
include(${CMAKE_CURRENT_LIST_DIR}/package_tools.cmake)
qvsum_missing_package_tools(DEB missing_deb_tools)
qvsum_missing_package_tools(RPM missing_rpm_tools)
set(CPACK_GENERATOR "")
if(NOT missing_deb_tools)
  list(APPEND CPACK_GENERATOR DEB)
else()
  message(STATUS "No .deb from cpack: ${missing_deb_tools} not found (Debian: apt-get install dpkg-dev file)")
endif()
if(NOT missing_rpm_tools)
  list(APPEND CPACK_GENERATOR RPM)
endif()
if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR DEB)  # which then says what it lacks
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: the libraries qvsum links, each at the version its symbols need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_URL "${PROJECT_HOMEPAGE_URL}")
include(${CMAKE_CURRENT_LIST_DIR}/rpm_changelog.cmake)
qvsum_write_rpm_changelog("${CMAKE_CURRENT_LIST_DIR}/changelog" "${PROJECT_BINARY_DIR}/rpm-changelog" 1)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_CHANGELOG_FILE "${PROJECT_BINARY_DIR}/rpm-changelog")
set(CPACK_PACKAGE_RELOCATABLE OFF)  # installs under /usr, as the .deb does
# The folders the system's own packages own stay theirs, and the package is
# its files alone, whatever the building machine's rpm adds by default.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses)
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
  "%define _build_id_links none"
  "%define packager ${QVSUM_PACKAGE_CONTACT}")
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/qvsum/LICENSE")

# The source as the repository holds it: no build folder, no version
# control's files, no editor's leftovers. (CPack writes the patterns into
# its configuration as they are: their backslashes doubled once more.)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES
  "/build[^/]*/" "/\\\\.git$" "/\\\\.git/" "/\\\\.cache/" "~$" "\\\\.swp$" "/\\\\.#" "/#")
if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\\\\\1" binary_folder_pattern "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${binary_folder_pattern}/")
endif()
include(CPack)
