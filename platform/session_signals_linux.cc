#include "platform/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/single_instance.h"
#include "platform/thread.h"

namespace platform {
namespace {

sigset_t SessionSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGUSR1, SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, signal);
  return set;
}

}  // namespace

void BlockSessionSignals() {
  const sigset_t set = SessionSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool ListenForSessionSignals(std::function<void()> onShow, std::function<void()> onClose) {
  return StartThread([onShow = std::move(onShow), onClose = std::move(onClose)] {
    const sigset_t set = SessionSignals();
    bool closing = false;
    for (;;) {
      int taken = 0;
      if (sigwait(&set, &taken) != 0) continue;
      if (taken == SIGUSR1) {
        onShow();
      } else if (!closing) {
        closing = true;
        onClose();
      } else {
        std::_Exit(128 + taken);
      }
    }
  });
}

bool SendShowRequest(const std::string& lockName) {
  const std::string path = SingleInstanceLock::LockFilePath(lockName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A file someone else made or may write names a process of their choice.
  if (!SingleInstanceLock::LockFileProblem(fd, path).empty()) {
    ::close(fd);
    return false;
  }
  // Only a file that is locked names a live holder; a stale id could belong
  // to anyone by now. Checked before reading: the holder writes its id under
  // the lock, so what is read after it is the holder's or nothing.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  char text[32] = {};
  const ssize_t got = held ? ::pread(fd, text, sizeof text - 1, 0) : 0;
  ::close(fd);
  // Empty: the holder is still starting; it shows its window by itself.
  if (got <= 0) return false;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (pid <= 1 || end == text) return false;
  return ::kill(static_cast<pid_t>(pid), SIGUSR1) == 0;
}

}  // namespace platform
