#include "service/service_instance.h"

#include <cstdio>
#include <system_error>

#include "platform/device_events.h"
#include "platform/message_loop.h"
#include "platform/service_control.h"

namespace svc {

void StopEvent::Set() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    set_ = true;
  }
  cv_.notify_all();
}

void StopEvent::Wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  cv_.wait(hold, [this] { return set_; });
}

bool StopEvent::IsSet() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return set_;
}

ServiceInstance::ServiceInstance()
    : statusSink([](std::string_view message) { return platform::NotifyServiceManager(message); }) {
}

std::string StatusMessage(int state, int checkPoint, int waitHintMs) {
  std::string message;
  switch (state) {
    case kStateStartPending:
      message = "STATUS=Starting (step " + std::to_string(checkPoint) + ")";
      break;
    case kStateRunning:
      message = "READY=1\nSTATUS=Watching for drives";
      break;
    case kStateStopPending:
      message = "STOPPING=1\nSTATUS=Stopping";
      break;
    default:
      message = "STATUS=Stopped";
      break;
  }
  if (waitHintMs > 0)
    message += "\nEXTEND_TIMEOUT_USEC=" + std::to_string(static_cast<long long>(waitHintMs) * 1000);
  return message;
}

bool ReportServiceStatus(ServiceInstance& instance, int state, int checkPoint, int waitHintMs) {
  const bool sent = instance.statusSink(StatusMessage(state, checkPoint, waitHintMs));
  if (!sent) instance.running.store(0);
  return sent;
}

void ServiceCtrlHandler(ServiceInstance& instance, int control) {
  if (control == kControlStop || control == kControlShutdown) {
    instance.currentState.store(kStateStopPending);
    ReportServiceStatus(instance, kStateStopPending, 1, 3000);
    // The event first: the main function, which sets the running flag, then
    // looks at the event, so a stop during the start is never lost.
    instance.stopEvent.Set();
    instance.running.store(0);
    return;
  }
  ReportServiceStatus(instance, instance.currentState.load(), 0, 0);
}

void ServiceMainProc(ServiceInstance& instance) {
  if (!ReportServiceStatus(instance, kStateStartPending, 1, 3000)) return;
  if (!ReportServiceStatus(instance, kStateStartPending, 2, 1000)) return;
  // Set before the thread starts, so that its first tick sees it.
  instance.running.store(1);
  if (instance.stopEvent.IsSet()) instance.running.store(0);
  try {
    instance.watcherThread = std::thread([&instance] { WatchThreadProc(instance); });
  } catch (const std::system_error&) {
    instance.running.store(0);
    return;
  }
  if (!ReportServiceStatus(instance, kStateRunning, 0, 0)) {
    // The watcher ends at its next tick; it must not outlive the instance.
    instance.watcherThread.join();
    return;
  }
  instance.currentState.store(kStateRunning);
  instance.stopEvent.Wait();
  instance.watcherThread.join();
  ReportServiceStatus(instance, kStateStopped, 0, 0);
}

namespace {

class TickTarget final : public platform::MessageTarget {
 public:
  TickTarget(ServiceInstance& instance, Watcher& watcher)
      : instance_(instance), watcher_(watcher) {}

  platform::LRESULT HandleMessage(platform::UINT msg, platform::WPARAM wParam,
                                  platform::LPARAM) override {
    const bool tick = msg == platform::WM_TIMER && wParam == kTimerId;
    // A volume came or went: the drives are listed at once rather than at
    // the next tick, which stays for whatever the event does not tell.
    const bool deviceChange =
        msg == platform::WM_DEVICECHANGE &&
        (wParam == platform::DBT_DEVICEARRIVAL || wParam == platform::DBT_DEVICEREMOVECOMPLETE);
    if (!tick && !deviceChange) return 0;
    // Changes from now on ask for another listing; those before it are in
    // this one.
    if (deviceChange && devices_) devices_->Taken();
    if (instance_.running.load() == 0) {
      platform::PostQuitMessage(0);
      return 0;
    }
    watcher_.Tick();
    return 0;
  }

  void SetDevices(platform::DeviceEventWatcher* devices) { devices_ = devices; }

  static constexpr platform::UINT_PTR kTimerId = 111;

 private:
  ServiceInstance& instance_;
  Watcher& watcher_;
  platform::DeviceEventWatcher* devices_ = nullptr;
};

}  // namespace

int WatchThreadProc(ServiceInstance& instance) {
  if (!instance.bridge) {
    instance.bridge = std::make_unique<BridgeApi>();
    instance.bridge->BindBridgeLibrary(instance.bridgeLibrary, BridgeUser::kService);
  }
  Watcher watcher(*instance.bridge, instance.watcherHooks, instance.clientPath);
  platform::MessageLoop loop;
  TickTarget target(instance, watcher);
  const platform::HWND hwnd = loop.AddWindow(&target);
  loop.SetTimer(hwnd, TickTarget::kTimerId, instance.tickMs);
  // However fast the letter map changes (anyone who may write there could
  // make it churn), at most one listing waits.
  platform::DeviceEventWatcher devices(hwnd, {},
                                       platform::DeviceEventWatcher::Delivery::kOnePending);
  target.SetDevices(&devices);
  if (!devices.Start())
    std::fprintf(stderr, "%s: volumes cannot be watched (%s); drives are listed once a second\n",
                 install_layout::kServiceName, devices.Problem().c_str());
  loop.Run();
  devices.Stop();
  loop.KillTimer(hwnd, TickTarget::kTimerId);
  loop.RemoveWindow(hwnd);
  instance.lastClientLaunched = watcher.ClientLaunched();
  return 0;
}

}  // namespace svc
