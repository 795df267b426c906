#include "platform/win32_folder_lock.h"

#include <sddl.h>

#include <cstdio>

namespace qvsum {
namespace {

// Every signed-in user may wait for it and give it back, whoever made it;
// the system and administrators may do anything with it.
constexpr const wchar_t* kEveryUserMayHoldIt = L"D:(A;;0x00100001;;;AU)(A;;GA;;;SY)(A;;GA;;;BA)";
constexpr DWORD kHolding = SYNCHRONIZE | MUTEX_MODIFY_STATE;

HANDLE openOrMake(const std::wstring& name) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kEveryUserMayHoldIt, SDDL_REVISION_1,
                                                            &attributes.lpSecurityDescriptor, nullptr)) {
    return nullptr;
  }
  HANDLE mutex = CreateMutexExW(&attributes, name.c_str(), 0, kHolding);
  DWORD failure = GetLastError();
  LocalFree(attributes.lpSecurityDescriptor);
  SetLastError(failure);
  return mutex;
}

}  // namespace

std::wstring folderLockName(const wchar_t* scope, const BY_HANDLE_FILE_INFORMATION& folder) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"%lsqvsum-folder-%08lx-%08lx%08lx", scope,
                static_cast<unsigned long>(folder.dwVolumeSerialNumber),
                static_cast<unsigned long>(folder.nFileIndexHigh), static_cast<unsigned long>(folder.nFileIndexLow));
  return name;
}

HANDLE takeFolderLock(HANDLE folder, bool wait, DWORD& failure) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder, &info)) {
    failure = GetLastError();
    return nullptr;
  }
  HANDLE mutex = openOrMake(folderLockName(L"Global\\", info));
  if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) mutex = openOrMake(folderLockName(L"Local\\", info));
  if (mutex == nullptr) {
    failure = GetLastError();
    return nullptr;
  }
  DWORD waited = WaitForSingleObject(mutex, wait ? INFINITE : 0);
  // An abandoned mutex is owned all the same: the run that held it ended.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
  failure = waited == WAIT_TIMEOUT ? ERROR_LOCK_VIOLATION : GetLastError();
  CloseHandle(mutex);
  return nullptr;
}

}  // namespace qvsum
