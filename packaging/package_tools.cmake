# The tools a package's own form needs, beyond cpack: for a .deb,
# dpkg-shlibdeps (Debian: dpkg-dev) to write its Depends with the versions
# of the libraries the program needs, and file, with which cpack finds the
# programs to ask it about; for an .rpm, rpmbuild.

cmake_policy(PUSH)
cmake_policy(SET CMP0109 NEW)  # a tool is a file that may be run, not one that may be read

function(qvsum_missing_package_tools generator out_variable)
  set(tools "")
  if(generator STREQUAL "DEB")
    set(tools dpkg-shlibdeps file)
  elseif(generator STREQUAL "RPM")
    set(tools rpmbuild)
  endif()
  set(missing "")
  foreach(tool IN LISTS tools)
    unset(found_tool)  # find_program keeps a variable already found
    find_program(found_tool ${tool} NO_CACHE)
    if(NOT found_tool)
      list(APPEND missing ${tool})
    endif()
  endforeach()
  list(JOIN missing " and " missing)
  set(${out_variable} "${missing}" PARENT_SCOPE)
endfunction()
cmake_policy(POP)
