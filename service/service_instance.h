// The service process: its state shared between the control handler, the
// service's main function and the watcher thread, and those three parts.
//
// On systemd the service is a Type=notify unit: a status report is a notify
// message (READY=1 when running, STOPPING=1 when stopping, a STATUS= text and
// the expected time of the next step), and a stop or the system's shutdown
// arrives as SIGTERM.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/bridge/bridge_api.h"
#include "common/install/install_layout.h"
#include "service/watcher.h"

namespace svc {

// Service states as reported.
inline constexpr int kStateStopped = 1;
inline constexpr int kStateStartPending = 2;
inline constexpr int kStateStopPending = 3;
inline constexpr int kStateRunning = 4;

// Control codes the handler takes.
inline constexpr int kControlStop = 1;
inline constexpr int kControlInterrogate = 4;
inline constexpr int kControlShutdown = 5;

// A manual-reset event, created not signalled.
class StopEvent {
 public:
  void Set();
  void Wait();
  bool IsSet() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

struct ServiceInstance {
  // Sends one status message to the service manager; false when it could
  // not be delivered. The default sends systemd notify messages.
  using StatusSink = std::function<bool(std::string_view message)>;

  ServiceInstance();

  std::thread watcherThread;
  StopEvent stopEvent;
  std::atomic<int> running{0};
  std::atomic<int> currentState{0};
  std::string displayName = install_layout::kServiceName;
  std::string serviceName = install_layout::kServiceName;

  // Set up before ServiceMainProc runs.
  StatusSink statusSink;
  WatcherHooks watcherHooks;
  std::string clientPath;
  std::string bridgeLibrary = "libJMUsbDll.so";
  unsigned tickMs = 1000;

  // The watcher's alone: made and bound on its first run.
  std::unique_ptr<BridgeApi> bridge;
  // The watcher's state, readable once the watcher thread has ended.
  int lastClientLaunched = 1;
};

// The service's main function: reports its start, starts the watcher, waits
// for the stop event, waits for the watcher and reports the stop.
void ServiceMainProc(ServiceInstance& instance);
// Stop and shutdown end the service; any other control repeats the state.
void ServiceCtrlHandler(ServiceInstance& instance, int control);
// One status report; a failed one clears the running flag.
bool ReportServiceStatus(ServiceInstance& instance, int state, int checkPoint, int waitHintMs);
// The watcher thread's body: ticks every `tickMs`, and at once when a volume
// comes or goes, until the running flag is clear at a tick or a quit message
// arrives. Returns 0.
int WatchThreadProc(ServiceInstance& instance);

// The notify message of one status report.
std::string StatusMessage(int state, int checkPoint, int waitHintMs);

}  // namespace svc
