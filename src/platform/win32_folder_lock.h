// The lock that keeps two runs out of one folder on Windows: a named mutex
// keyed by the folder's identity (volume serial number and file index), so
// every run in that folder meets it by whatever name it reached the folder.
//
// It lives in the global namespace, where runs in every session meet it (a
// service, a scheduled task and a logged-on user), and every user may wait
// for it and hold it. Making it there takes SeCreateGlobalPrivilege outside
// session 0, which ordinary users lack: a run of theirs that finds none
// there makes it in its own session's namespace instead, and then keeps
// out only the runs of that session (the README says so).
#pragma once

#include <windows.h>

#include <string>

namespace qvsum {

// "Global\" or "Local\", then the folder's identity.
std::wstring folderLockName(const wchar_t* scope, const BY_HANDLE_FILE_INFORMATION& folder);

// The folder's mutex owned, or nullptr with the system's code in `failure`
// (ERROR_LOCK_VIOLATION when another run holds it and `wait` is false).
HANDLE takeFolderLock(HANDLE folder, bool wait, DWORD& failure);

}  // namespace qvsum
