# Run by cpack as it starts each package.
include(${CMAKE_CURRENT_LIST_DIR}/package_tools.cmake)

# Without its tools cpack would make a .deb whose Depends name no versions,
# one that installs where the program cannot start: that .deb is refused.
if(CPACK_GENERATOR STREQUAL "DEB")
  qvsum_missing_package_tools(DEB missing)
  if(missing)
    message(FATAL_ERROR "No .deb: ${missing} not found (Debian: apt-get install dpkg-dev file); "
                        "without them its Depends would give no versions of the libraries qvsum needs")
  endif()
endif()

# An archive holds the files as under any prefix (bin/qvsum, share/...), and
# the source archive the source folder as it is; the packages install
# under /usr.
if(CPACK_GENERATOR MATCHES "^(TGZ|TXZ|TBZ2|ZIP)$")
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
endif()
