// The start-up thread: the update check, then the watch that closes the
// client after 32 seconds in a row without a drive. It reaches the window
// only by posting; the notice itself is shown on the UI thread.
#include <chrono>
#include <memory>

#include "client/shell/main_window.h"
#include "client/update/update_check.h"
#include "common/bridge/bridge_api.h"
#include "platform/message_loop.h"
#include "platform/thread.h"

namespace {

// The notice comes on the 32nd second in a row without a drive.
constexpr int kSecondsWithoutDrive = 32;

void WatchForNoDrive(std::shared_ptr<WindowSharedState> shared, platform::HWND window,
                     platform::Clock& clock) {
  int secondsWithout = 0;
  while (!shared->closed.load()) {
    clock.SleepFor(std::chrono::milliseconds(1000));
    if (shared->noDrive.load() == 0 || shared->reenumerationWait.load() != 0) {
      secondsWithout = 0;
      continue;
    }
    if (++secondsWithout >= kSecondsWithoutDrive) {
      platform::PostMessage(window, WM_AUTO_EXIT, 0, 0);
      return;
    }
  }
}

}  // namespace

void CMainWnd::StartStartupThread() {
  std::shared_ptr<WindowSharedState> shared = shared_;
  const platform::HWND window = GetHWND();
  platform::Clock* clock = options_.threadClock;
  // Without the thread the client only misses its auto-exit; it still works.
  platform::StartThread([shared, window, clock] {
    // The count of seconds without a drive begins once the check is done.
    update::CheckUpdateForWindow(window);
    WatchForNoDrive(shared, window, *clock);
  });
}

void CMainWnd::StartNoDriveWatch() {
  std::shared_ptr<WindowSharedState> shared = shared_;
  const platform::HWND window = GetHWND();
  platform::Clock* clock = options_.threadClock;
  platform::StartThread([shared, window, clock] { WatchForNoDrive(shared, window, *clock); });
}

void CMainWnd::OnAutoExit() {
  // An erase started after the watch had posted: its worker still needs the
  // window and the bridge. The watch counts anew instead.
  if (shared_->reenumerationWait.load() != 0 || bridge()->formatBusy.load() != 0) {
    StartNoDriveWatch();
    return;
  }
  ShowPopMessage(Text("OtherAlert_AutoExit"), kPopModeOk);
  Close(0);
}
