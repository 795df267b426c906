# Run by CPack on the tree it has installed, just before it packs it: gives
# the tree the form distributions give their packages.
#  - the program stripped of its symbols and of the compiler's notes;
#  - the manual page compressed (gzip -9n: the same bytes at every build);
#  - the licence: in a .deb as the machine-readable copyright file beside the
#    changelog, in an .rpm as the package's licence file, in an archive as
#    share/doc/qvsum/LICENSE.
# A source archive copies the source folder and installs nothing: it is
# left as it is. Needs the CPACK_QVSUM_* settings of package.cmake.

if(CPACK_INSTALLED_DIRECTORIES)
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(run_or_fail)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${code}")
  endif()
endfunction()

# A file of the package, readable by everyone, whatever the umask.
function(add_package_file path text)
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${path}" "${text}")
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(gzip_package_file path)
  file(REMOVE "${path}.gz")
  run_or_fail(gzip -9n "${path}")
endfunction()

# Debian's copyright file: the licence's notice and text in fields.
function(debian_copyright licence_text out_variable)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${licence_text}")
  set(holder "${CMAKE_MATCH_1}")
  string(FIND "${licence_text}" "Permission is hereby granted" start)
  if(holder STREQUAL "" OR start LESS 0)
    message(FATAL_ERROR "LICENSE is not the MIT licence with a copyright line")
  endif()
  string(SUBSTRING "${licence_text}" ${start} -1 terms)
  string(STRIP "${terms}" terms)
  # A field's continuation lines start with a blank; an empty one is " .".
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  string(CONCAT copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "\n"
    "License: Expat\n"
    " ${terms}\n")
  set(${out_variable} "${copyright}" PARENT_SCOPE)
endfunction()

run_or_fail("${CPACK_QVSUM_STRIP}" --remove-section=.comment --remove-section=.note
            "${root}/${CPACK_QVSUM_PROGRAM}")
gzip_package_file("${root}/${CPACK_QVSUM_MANUAL_PAGE}")

file(READ "${CPACK_QVSUM_SOURCE_DIR}/LICENSE" licence)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
  debian_copyright("${licence}" copyright)
  add_package_file("${doc}/copyright" "${copyright}")
  file(READ "${CPACK_QVSUM_SOURCE_DIR}/packaging/changelog" changelog)
  add_package_file("${doc}/changelog" "${changelog}")
  gzip_package_file("${doc}/changelog")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  add_package_file("${root}/share/licenses/${CPACK_PACKAGE_NAME}/LICENSE" "${licence}")
else()
  add_package_file("${root}/share/doc/${CPACK_PACKAGE_NAME}/LICENSE" "${licence}")
endif()
