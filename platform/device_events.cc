#include "platform/device_events.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/inotify_events.h"
#include "platform/message_loop.h"
#include "platform/private_folder.h"

namespace platform {
namespace {

constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;

// Letter entries are single letters; "E.size" and "E.type" are not.
bool IsLetterEntry(std::string_view name) {
  return name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

DeviceEventWatcher::DeviceEventWatcher(HWND target, std::string folder, Delivery delivery)
    : target_(target), folder_(std::move(folder)), delivery_(delivery) {}

DeviceEventWatcher::~DeviceEventWatcher() { Stop(); }

// The folder is checked on the descriptor it was opened with, and that very
// folder is watched: a name swapped meanwhile changes nothing.
bool DeviceEventWatcher::WatchFolder(std::string* problem) {
  const int folderFd = OpenPrivateFolder(folder_, problem);
  if (folderFd < 0) return false;
  const std::string opened = "/proc/self/fd/" + std::to_string(folderFd);
  const bool watching = ::inotify_add_watch(inotifyFd_, opened.c_str(), kWatchMask) >= 0;
  if (!watching) *problem = folder_ + " cannot be watched: " + std::strerror(errno);
  ::close(folderFd);
  return watching;
}

bool DeviceEventWatcher::Start() {
  if (thread_.joinable()) return true;
  inotifyFd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (inotifyFd_ < 0 || stopFd_ < 0) problem_ = std::string("no inotify: ") + std::strerror(errno);
  if (inotifyFd_ >= 0 && stopFd_ >= 0 && WatchFolder(&problem_)) {
    try {
      thread_ = std::thread(&DeviceEventWatcher::Watch, this);
      return true;
    } catch (const std::system_error&) {
      problem_ = "no thread to watch " + folder_;
    }
  }
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
  inotifyFd_ = stopFd_ = -1;
  return false;
}

void DeviceEventWatcher::Stop() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  thread_.join();
  ::close(inotifyFd_);
  ::close(stopFd_);
  inotifyFd_ = stopFd_ = -1;
}

void DeviceEventWatcher::Watch() {
  alignas(inotify_event) char buffer[4096];
  pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
    if (n <= 0) continue;
    ForEachInotifyEvent(buffer, n, [&](std::uint32_t mask, std::string_view name) {
      if (mask & IN_Q_OVERFLOW) {
        // Changes were lost: whatever they were, the window looks again.
        Post(DBT_DEVICEARRIVAL);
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
      eventsRead_.fetch_add(1);
      if (mask & (IN_CREATE | IN_MOVED_TO))
        Post(DBT_DEVICEARRIVAL);
      else if (mask & (IN_DELETE | IN_MOVED_FROM))
        Post(DBT_DEVICEREMOVECOMPLETE);
    });
  }
}

void DeviceEventWatcher::Post(WPARAM event) {
  if (delivery_ == Delivery::kOnePending && pending_.exchange(true)) return;
  if (!PostMessage(target_, WM_DEVICECHANGE, event, 0)) pending_.store(false);
}

}  // namespace platform
