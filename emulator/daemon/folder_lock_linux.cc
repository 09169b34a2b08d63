/*
 * Takes an exclusive, non-blocking flock on a file opened with O_CLOEXEC, so child processes do
 * not inherit the descriptor; the lock lasts until the destructor closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "emulator/daemon/folder_lock.h"

namespace drivesim {

FolderLock::FolderLock(const std::string& path)
    : file_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}

FolderLock::~FolderLock() {
  if (file_ >= 0) ::close(static_cast<int>(file_));
}

bool FolderLock::Opened() const { return file_ >= 0; }

bool FolderLock::TryLock() {
  return Opened() && ::flock(static_cast<int>(file_), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace drivesim
