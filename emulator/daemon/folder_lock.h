// The lock that keeps one daemon per emulator folder: an exclusive lock on a
// file, which the system drops when the daemon ends, however it ends.
#pragma once

#include <cstdint>
#include <string>

namespace drivesim {

class FolderLock {
 public:
  // Opens (creating) the lock file; takes no lock yet.
  explicit FolderLock(const std::string& path);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False when the file could not be opened.
  bool Opened() const;
  // Takes the lock without waiting; false while another process holds it.
  bool TryLock();

 private:
  std::intptr_t file_;  // a descriptor on Linux, a HANDLE on Windows
};

}  // namespace drivesim
