// Holds a file open without sharing, as another program may: qvsum's tests
// run it beside qvsum.exe. Opens (or makes) the file named first, then makes
// the file named second to say so, and keeps the first open until it is
// ended.
#include <windows.h>

int wmain(int argumentCount, wchar_t** arguments) {
  if (argumentCount != 3) return 2;
  HANDLE held = CreateFileW(arguments[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  HANDLE said = CreateFileW(arguments[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (said == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(said);
  Sleep(INFINITE);
  return 0;
}
