/*
 * Watches the letter map folder with inotify on a thread of its own and posts an arrival or
 * removal for each single-letter entry that appears or goes. An eventfd lets Stop wake the
 * thread's poll. Start opens both descriptors, watches the folder, then starts the thread. Stop
 * writes the eventfd and joins the thread before the descriptors close.
 */
#include "platform/device_events.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/inotify_events.h"
#include "platform/letter_map.h"
#include "platform/message_loop.h"
#include "platform/private_folder.h"

namespace platform {
namespace {

// IN_ONLYDIR refuses the watch when the path is not a folder; renames in and out count like
// creation and deletion.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;

// Letter entries are single letters; "E.size" and "E.type" are not.
bool IsLetterEntry(std::string_view name) {
  return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

struct DeviceEventWatcher::OsWatch {
  DeviceEventWatcher* owner = nullptr;
  int inotifyFd = -1;
  int stopFd = -1;
  std::thread thread;

  ~OsWatch() {
    if (inotifyFd >= 0) ::close(inotifyFd);
    if (stopFd >= 0) ::close(stopFd);
  }

  // The folder is checked on the descriptor it was opened with, and that very
  // folder is watched: a name swapped meanwhile changes nothing.
  bool WatchFolder(std::string* problem) {
    const std::string& folder = owner->folder_;
    const int folderFd = OpenPrivateFolder(folder, problem);
    if (folderFd < 0) return false;
    const std::string opened = "/proc/self/fd/" + std::to_string(folderFd);
    const bool watching = ::inotify_add_watch(inotifyFd, opened.c_str(), kWatchMask) >= 0;
    if (!watching) *problem = folder + " cannot be watched: " + std::strerror(errno);
    ::close(folderFd);
    return watching;
  }

  void Watch() {
    alignas(inotify_event) char buffer[4096];
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
      // The timeout is infinite; a signal retries, and any other poll failure ends the thread.
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // A stop request wins over events that are ready, which are then dropped.
      if (fds[1].revents) return;
      const ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
      // The inotify descriptor is non-blocking, so a read with nothing ready fails and the loop
      // polls again.
      if (n <= 0) continue;
      ForEachInotifyEvent(buffer, n, [&](std::uint32_t mask, std::string_view name) {
        if (mask & IN_Q_OVERFLOW) {
          // Changes were lost: whatever they were, the window looks again.
          owner->Post(DBT_DEVICEARRIVAL);
          return;
        }
        if (mask & IN_IGNORED) {
          // The folder itself went away (whoever mounts volumes may recreate
          // it): watch the new one, if it may still be watched.
          std::string problem;
          WatchFolder(&problem);
          return;
        }
        if (!IsLetterEntry(name)) return;
        // Only letter entries are counted, so the size and type files beside them move neither the
        // count nor the window.
        owner->eventsRead_.fetch_add(1);
        if (mask & (IN_CREATE | IN_MOVED_TO))
          owner->Post(DBT_DEVICEARRIVAL);
        else if (mask & (IN_DELETE | IN_MOVED_FROM))
          owner->Post(DBT_DEVICEREMOVECOMPLETE);
      });
    }
  }
};

void DeviceEventWatcher::OsWatchDeleter::operator()(OsWatch* watch) const { delete watch; }

bool DeviceEventWatcher::Start() {
  if (os_) return true;
  if (folder_.empty()) folder_ = LetterMapDir();
  std::unique_ptr<OsWatch, OsWatchDeleter> os(new OsWatch());
  os->owner = this;
  os->inotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  os->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (os->inotifyFd < 0 || os->stopFd < 0)
    problem_ = std::string("no inotify: ") + std::strerror(errno);
  // On any failure the half-made watch is destroyed on return, closing whichever descriptors it
  // opened.
  if (os->inotifyFd >= 0 && os->stopFd >= 0 && os->WatchFolder(&problem_)) {
    try {
      os->thread = std::thread(&OsWatch::Watch, os.get());
      os_ = std::move(os);
      return true;
    } catch (const std::system_error&) {
      problem_ = "no thread to watch " + folder_;
    }
  }
  return false;
}

void DeviceEventWatcher::Stop() {
  if (!os_) return;
  const std::uint64_t one = 1;
  (void)!::write(os_->stopFd, &one, sizeof one);
  os_->thread.join();
  os_.reset();
}

}  // namespace platform
