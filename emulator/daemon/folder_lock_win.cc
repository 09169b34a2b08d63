/*
 * Opens the lock file with all sharing allowed, so other processes can still open it. It then
 * takes an exclusive LockFileEx lock on the first byte, offset 0 from the zeroed OVERLAPPED, which
 * fails at once while another process holds it. Closing the handle releases it.
 */
#include "emulator/daemon/folder_lock.h"
#include "platform/utf8_path.h"
#include "platform/win/windows_api.h"

namespace drivesim {

FolderLock::FolderLock(const std::string& path)
    : file_(reinterpret_cast<std::intptr_t>(
          ::CreateFileW(platform::PathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

FolderLock::~FolderLock() {
  if (Opened()) ::CloseHandle(reinterpret_cast<HANDLE>(file_));
}

bool FolderLock::Opened() const { return reinterpret_cast<HANDLE>(file_) != INVALID_HANDLE_VALUE; }

bool FolderLock::TryLock() {
  OVERLAPPED whole{};
  return Opened() && ::LockFileEx(reinterpret_cast<HANDLE>(file_),
                                  LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                                  &whole) != FALSE;
}

}  // namespace drivesim
