# `cpack` in a Windows build folder: qvsum-VERSION-win64.zip, one folder of
# that name holding qvsum.exe, the licence and a short usage (README.txt),
# the texts with CR LF line ends, as Windows editors expect.
set(QVSUM_WINDOWS_TEXTS "${PROJECT_BINARY_DIR}/windows-texts")
configure_file("${CMAKE_CURRENT_LIST_DIR}/README.txt.in" "${QVSUM_WINDOWS_TEXTS}/README.txt" @ONLY NEWLINE_STYLE CRLF)
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(REGEX REPLACE "\r?\n" "\r\n" licence "${licence}")
file(WRITE "${QVSUM_WINDOWS_TEXTS}/LICENSE" "${licence}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
install(FILES "${QVSUM_WINDOWS_TEXTS}/README.txt" "${QVSUM_WINDOWS_TEXTS}/LICENSE" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qvsum)
set(CPACK_PACKAGE_VENDOR "QVSUM maintainers")
set(CPACK_PACKAGE_FILE_NAME "qvsum-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)  # the symbols; the resources stay
include(CPack)
