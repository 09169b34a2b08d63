// A named lock that at most one process of the user's session holds: the
// second start of a program finds it taken.
#pragma once

#include <memory>
#include <string>

namespace platform {

class SingleInstanceLock {
 public:
  // Null when another holder (process, or another lock object of this one)
  // has `name`, or the lock file cannot be made. The lock is a flock on
  // $XDG_RUNTIME_DIR/<name>.lock, else /tmp/<uid>-<name>.lock; the system
  // drops it when the process ends, however it ends.
  //
  // The holder's process id is in the file from the moment the lock is
  // taken; an empty file is a holder still starting.
  //
  // In /tmp anyone may create that file first. A lock file that is not a
  // plain file of the caller's that only the caller can write is not used:
  // null, with the reason in `refusal` (left empty otherwise).
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& name,
                                                        std::string* refusal = nullptr);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  static std::string LockFilePath(const std::string& name);
  // Why the open lock file `fd` at `path` is not to be trusted (see
  // TryAcquire); empty when it is.
  static std::string LockFileProblem(int fd, const std::string& path);

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
