// The device watcher: at each tick (once a second, and when a volume comes or
// goes) it lists the attached drives of the product and, when the first
// locked one among them is seen and no client runs, starts the client. A
// drive that is already attached when the watcher starts does not start the
// client: only one that comes after at least one tick without any drive of
// the product does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/bridge/bridge_api.h"
#include "common/bridge/drive_record.h"
#include "platform/clock.h"

namespace svc {

// What the watcher asks of the world outside the drives.
struct WatcherHooks {
  // Whether a client process runs.
  std::function<bool()> isClientRunning;
  // Starts the client; true when it started.
  std::function<bool(const std::string& clientPath)> launch;
  // The pause before a launch, so that the drive has settled.
  platform::Clock* clock = &platform::Clock::Real();
};

class Watcher {
 public:
  static constexpr int kLaunchDelayMs = 500;

  Watcher(BridgeApi& bridge, WatcherHooks hooks, std::string clientPath);

  // One tick: list the drives and act on the first locked one.
  void Tick();

  // 1 after the service started the client (and at start), 0 once a tick
  // found no drive of the product.
  int ClientLaunched() const { return clientLaunched_; }
  const std::vector<std::unique_ptr<DriveRecord>>& drives() const { return drives_; }

 private:
  BridgeApi& bridge_;
  WatcherHooks hooks_;
  std::string clientPath_;
  std::vector<std::unique_ptr<DriveRecord>> drives_;
  int clientLaunched_ = 1;
  bool lastLaunchFailed_ = false;
};

}  // namespace svc
