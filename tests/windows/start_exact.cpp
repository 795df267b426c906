// Starts qvsum.exe (beside this program) with an exact command line, as
// cmd.exe or Explorer would hand it over, which a start through Wine from
// Linux cannot give: Wine quotes each word it is handed. qvsum's tests run
// it beside qvsum.exe.
//
//   qvsum_start.exe REQUEST ANSWER
//
// REQUEST is UTF-8 text: its first line the command line; then, one a line,
//   colours HEX      the console's colours before the start (e.g. 1F)
//   cursor SIZE      the console cursor's size before the start (visible)
//   crash-after NAME once the file NAME exists, a thread of qvsum's is made
//                    to fault (an access violation), as a crash would
//   interrupt-after NAME  once the file NAME exists, Ctrl+C in the console
// ANSWER gets one line: "exit HEX", then, where there is a console,
// " colours HEX cursor SIZE VISIBLE" as the console is after the run.
// Exits with qvsum's exit status; 2 when it could not start it.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::wstring wide(const std::string& text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

std::wstring besideMe(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

struct Request {
  std::wstring commandLine;
  int colours = -1;
  int cursorSize = 0;
  std::wstring crashAfter;
  std::wstring interruptAfter;
};

bool readRequest(const char* path, Request& request) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  if (!std::getline(file, line)) return false;
  request.commandLine = wide(line);
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string word, value;
    words >> word >> value;
    if (word == "colours") request.colours = std::stoi(value, nullptr, 16);
    if (word == "cursor") request.cursorSize = std::stoi(value);
    if (word == "crash-after") request.crashAfter = wide(value);
    if (word == "interrupt-after") request.interruptAfter = wide(value);
  }
  return true;
}

HANDLE console() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

void inheritable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 1);
}

// False when the process ended first.
bool awaitFile(HANDLE process, const std::wstring& awaited) {
  while (GetFileAttributesW(awaited.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (WaitForSingleObject(process, 10) != WAIT_TIMEOUT) return false;
  }
  return true;
}

// A thread of the process that starts at an address where no code is.
void makeItFault(HANDLE process, const std::wstring& awaited) {
  if (!awaitFile(process, awaited)) return;
  auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<std::uintptr_t>(0x10));
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, nowhere, nullptr, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

// Ctrl+C is for qvsum: this program stays to say how the console was left.
BOOL WINAPI outlastInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

int main(int argumentCount, char** arguments) {
  Request request;
  if (argumentCount != 3 || !readRequest(arguments[1], request)) return 2;
  SetConsoleCtrlHandler(outlastInterrupts, TRUE);
  HANDLE output = console();
  bool hasConsole = output != INVALID_HANDLE_VALUE;
  if (hasConsole && request.colours >= 0) SetConsoleTextAttribute(output, static_cast<WORD>(request.colours));
  if (hasConsole && request.cursorSize > 0) {
    CONSOLE_CURSOR_INFO cursor{static_cast<DWORD>(request.cursorSize), TRUE};
    SetConsoleCursorInfo(output, &cursor);
  }

  inheritable(STD_INPUT_HANDLE);
  inheritable(STD_OUTPUT_HANDLE);
  inheritable(STD_ERROR_HANDLE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  std::wstring program = besideMe(L"qvsum.exe");
  std::wstring commandLine = request.commandLine;
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return 2;
  }
  if (!request.crashAfter.empty()) makeItFault(started.hProcess, request.crashAfter);
  if (!request.interruptAfter.empty() && awaitFile(started.hProcess, request.interruptAfter)) {
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(started.hProcess, &status);

  char answer[128];
  int length = std::snprintf(answer, sizeof answer, "exit %lX", static_cast<unsigned long>(status));
  CONSOLE_SCREEN_BUFFER_INFO info;
  CONSOLE_CURSOR_INFO cursor;
  if (hasConsole && GetConsoleScreenBufferInfo(output, &info) && GetConsoleCursorInfo(output, &cursor)) {
    std::snprintf(answer + length, sizeof answer - static_cast<std::size_t>(length), " colours %X cursor %lu %d",
                  info.wAttributes, static_cast<unsigned long>(cursor.dwSize), cursor.bVisible ? 1 : 0);
  }
  std::ofstream(arguments[2], std::ios::binary) << answer << "\n";
  return static_cast<int>(status);
}
