#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string SingleInstanceLock::LockFilePath(const std::string& name) {
  // Keep the name a single file name whatever the caller passes.
  std::string safe;
  for (char c : name) safe += (c == '/' || c == '\0') ? '_' : c;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    return std::string(run) + "/" + safe + ".lock";
  return "/tmp/" + std::to_string(::getuid()) + "-" + safe + ".lock";
}

std::string SingleInstanceLock::ShowEventName(const std::string&) { return {}; }

std::string SingleInstanceLock::LockFileProblem(NativeFile fd, const std::string& path) {
  struct stat info {};
  if (::fstat(static_cast<int>(fd), &info) != 0)
    return "the lock file " + path + " cannot be examined";
  if (!S_ISREG(info.st_mode)) return "the lock file " + path + " is not a plain file";
  if (info.st_uid != ::getuid())
    return "the lock file " + path + " belongs to user " + std::to_string(info.st_uid) +
           "; remove it or set XDG_RUNTIME_DIR";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "the lock file " + path + " can be written by others; remove it";
  return {};
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::string& name,
                                                                   std::string* refusal) {
  if (refusal) refusal->clear();
  const std::string path = LockFilePath(name);
  // O_NOFOLLOW: in /tmp another user could plant a link to a file of ours.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (refusal)
      *refusal = errno == ELOOP
                     ? "the lock file " + path + " is a symbolic link; remove it"
                     : "the lock file " + path + " cannot be opened: " + std::strerror(errno);
    return nullptr;
  }
  if (std::string problem = LockFileProblem(fd, path); !problem.empty()) {
    ::close(fd);
    if (refusal) *refusal = std::move(problem);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  // At once, under the lock: until now the file may still name the previous
  // holder, whose id a second start would signal (and by now it may belong
  // to any process of the user). Emptied first, so a reader in between sees
  // "starting", never the stale id.
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(::getpid()));
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, text, static_cast<size_t>(length), 0);
  }
  return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

SingleInstanceLock::~SingleInstanceLock() {
  // A released lock names nobody (a crash still leaves the id behind; the
  // next holder empties it before anyone can find the lock held).
  const int fd = static_cast<int>(lock_);
  [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
  ::close(fd);
}

}  // namespace platform
