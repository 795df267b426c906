# What the Windows program file carries beside its code, included where the
# qvsum target is made: a version resource and a manifest (windres through
# CMake's RC language), and a header that names the oldest Windows it runs
# on, Vista (it calls CancelSynchronousIo and GetTickCount64), not the linker's
# default, XP, where it would not start. The manifest says the same to
# Windows: it runs as the user who starts it, on Vista to 11, and takes
# paths longer than MAX_PATH where the system allows them.
enable_language(RC)

set(QVSUM_FILE_DESCRIPTION "Summarises a message tosser's log into the report qvsum.rpt")
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" QVSUM_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT QVSUM_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no copyright line for the version resource")
endif()
set(CPACK_PACKAGE_VENDOR "QVSUM maintainers")
set(QVSUM_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/qvsum.exe.manifest")
configure_file("${CMAKE_CURRENT_LIST_DIR}/qvsum.exe.manifest" "${QVSUM_MANIFEST}" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/qvsum.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/qvsum.rc" @ONLY)
target_sources(qvsum PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/qvsum.rc")
set_property(SOURCE "${CMAKE_CURRENT_BINARY_DIR}/qvsum.rc" APPEND PROPERTY OBJECT_DEPENDS "${QVSUM_MANIFEST}")

target_link_options(qvsum PRIVATE
  LINKER:--major-subsystem-version,6 LINKER:--minor-subsystem-version,0
  LINKER:--major-os-version,6 LINKER:--minor-os-version,0)
