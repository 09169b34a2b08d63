#include "service/watcher.h"

#include <cstdio>

#include "common/bridge/drive_record.h"

namespace svc {

Watcher::Watcher(BridgeApi& bridge, WatcherHooks hooks, std::string clientPath)
    : bridge_(bridge), hooks_(std::move(hooks)), clientPath_(std::move(clientPath)) {}

void Watcher::Tick() {
  // The listing appends to what it is given.
  drives_.clear();
  bridge_.ListProductDrives(drives_);
  if (drives_.empty()) {
    clientLaunched_ = 0;
    return;
  }
  for (const auto& drive : drives_) {
    if (bridge_.GetDriveSecurityState(drive->index) != kSecurityLocked) continue;
    // Only the first locked drive counts in a tick. Either test ends the
    // tick; the flag goes first because it costs nothing, while looking for
    // the client walks the process table.
    if (clientLaunched_ != 0) return;
    if (hooks_.isClientRunning()) return;
    hooks_.clock->SleepFor(platform::Clock::Duration(kLaunchDelayMs));
    const bool started = hooks_.launch(clientPath_);
    // A failure repeats every second for as long as nobody is logged in on
    // the seat's screen: it is said once, until the outcome changes.
    if (started) {
      std::fprintf(stderr, "ORLUSSDServer: client started\n");
    } else if (!lastLaunchFailed_) {
      std::fprintf(stderr,
                   "ORLUSSDServer: the client could not be started (no user's graphical session "
                   "is active on seat0, or the program could not run); tried again each second "
                   "without a further message\n");
    }
    lastLaunchFailed_ = !started;
    if (started) clientLaunched_ = 1;
    return;
  }
}

}  // namespace svc
