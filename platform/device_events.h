// Tells a window when volumes come and go: posts WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL when a letter appears and DBT_DEVICEREMOVECOMPLETE when
// one goes (lParam 0), for any letter. On Linux it watches the letter map
// folder; on Windows a hidden top-level window of its own takes the system's
// volume broadcasts (a message-only window would get none) and the folder is
// not used.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace platform {

class DeviceEventWatcher {
 public:
  enum class Delivery {
    // One message per change.
    kEveryChange,
    // At most one message waits for the window, whatever the rate of
    // changes: the next is posted once the window called Taken(). For a
    // window that acts on "something changed" alone.
    kOnePending,
  };

  // `folder` empty: the letter map's own folder (letter_map.h).
  explicit DeviceEventWatcher(HWND target, std::string folder = {},
                              Delivery delivery = Delivery::kEveryChange);
  ~DeviceEventWatcher();
  DeviceEventWatcher(const DeviceEventWatcher&) = delete;
  DeviceEventWatcher& operator=(const DeviceEventWatcher&) = delete;

  // Creates the folder if needed and starts watching; changes made after
  // Start returns are reported. False when the folder cannot be watched, or
  // may not be (see OpenPrivateFolder): Problem() says why.
  bool Start();
  // Stops watching and joins the watcher thread; returns promptly.
  void Stop();
  const std::string& Problem() const { return problem_; }

  // With kOnePending: the window took the message; changes from now on post
  // the next one. Any thread.
  void Taken() { pending_.store(false); }
  // How many events on letters the watcher has read (tests wait on it).
  std::uint64_t EventsRead() const { return eventsRead_.load(); }

 private:
  struct OsWatch;  // the system's side of the watch, made by Start
  struct OsWatchDeleter {
    void operator()(OsWatch* watch) const;
  };
  void Post(WPARAM event);

  HWND target_;
  std::string folder_;
  Delivery delivery_;
  std::string problem_;  // of Start; the watcher thread keeps its own
  std::unique_ptr<OsWatch, OsWatchDeleter> os_;  // set while watching
  std::atomic<bool> pending_{false};
  std::atomic<std::uint64_t> eventsRead_{0};
};

}  // namespace platform
