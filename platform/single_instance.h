// A named lock that at most one process of the user's session holds: the
// second start of a program finds it taken.
#pragma once

#include <memory>
#include <string>

#include "platform/os_types.h"

namespace platform {

class SingleInstanceLock {
 public:
  // Null when another holder (process, or another lock object of this one)
  // has `name`, or the lock cannot be made. The system drops the lock when
  // the process ends, however it ends.
  //
  // On Linux the lock is a flock on $XDG_RUNTIME_DIR/<name>.lock, else
  // /tmp/<uid>-<name>.lock. The holder's process id is in the file from the
  // moment the lock is taken; an empty file is a holder still starting. In
  // /tmp anyone may create that file first. A lock file that is not a plain
  // file of the caller's that only the caller can write is not used: null,
  // with the reason in `refusal` (left empty otherwise).
  //
  // On Windows the lock is a named mutex in the session's own namespace
  // (Local\), which no other session can reach; the holder also makes the
  // named event its show requests are made through (see session_signals.h).
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& name,
                                                        std::string* refusal = nullptr);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // Linux: the lock file. Windows: the mutex's name.
  static std::string LockFilePath(const std::string& name);
  // Windows: the name of the auto-reset event the holder makes with the lock;
  // a second start sets it to ask the holder to show itself.
  static std::string ShowEventName(const std::string& name);
  // Linux only: why the open lock file `fd` at `path` is not to be trusted
  // (see TryAcquire); empty when it is.
  static std::string LockFileProblem(NativeFile fd, const std::string& path);

 private:
  explicit SingleInstanceLock(NativeFile lock, NativeFile showEvent = kNoFile)
      : lock_(lock), showEvent_(showEvent) {}
  NativeFile lock_;
  // Windows: the event a second start sets to ask the holder to show itself.
  [[maybe_unused]] NativeFile showEvent_;
};

}  // namespace platform
