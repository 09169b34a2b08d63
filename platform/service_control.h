// What a device-watch service needs of the system's service manager: install
// itself, start, stop, and ask whether it runs. Behind an interface so that the
// service's control logic can be tested against FakeServiceManager.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class ServiceState {
  kNotInstalled,
  kStopped,
  kStartPending,  // started, not yet reported ready
  kRunning,
  kStopPending,
  kUnknown,  // the manager could not be asked
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // Registers an automatically started service running `exePath`. False when
  // it exists already or cannot be created. A registration left damaged (cut
  // short while it was written) is written again.
  virtual bool Install(const std::string& name, const std::string& description,
                       const std::string& exePath) = 0;
  // Asks for a start or a stop and returns without waiting for it to finish.
  virtual bool Start(const std::string& name) = 0;
  virtual bool Stop(const std::string& name) = 0;
  virtual ServiceState Query(const std::string& name) = 0;
  // Unregisters a service (stopped first, or it goes once it stops). False
  // when it is not installed, is not the kind Install writes, or cannot be
  // removed.
  virtual bool Remove(const std::string& name) = 0;
};

// The machine's own service manager, where services of the whole system are
// registered (systemd's system units; the service control manager on
// Windows), or null when there is none to be had here.
std::unique_ptr<ServiceManager> CreateSystemServiceManager();

// For the service process itself: reports progress to the manager that
// started it ("READY=1" when running, "STOPPING=1" when stopping, lines of
// systemd's notify protocol). False when it was not started by one. On
// Windows the same lines become status reports (see ServiceStatusOfNotify).
bool NotifyServiceManager(std::string_view state);

// For the service process: when the service manager started this process as
// the service `name`, runs `serviceMain` as that service and returns true once
// it has returned; false at once otherwise. systemd says so in the process's
// surroundings, which the caller has read into `startedAsService`; Windows
// answers only to a process that asks it (the service dispatcher), and
// `startedAsService` is not used there.
bool RunAsService(const std::string& name, bool startedAsService,
                  const std::function<void()>& serviceMain);

// A status report as Windows' service manager takes it, from a notify text.
enum class ReportedState { kStartPending, kRunning, kStopPending, kStopped };
struct ServiceStatusReport {
  ReportedState state = ReportedState::kStartPending;
  unsigned waitHintMs = 0;  // from EXTEND_TIMEOUT_USEC, 0 when absent
};
// READY=1 is running, STOPPING=1 stopping, STATUS=Stopped stopped, anything
// else a start on its way.
ServiceStatusReport ServiceStatusOfNotify(std::string_view notify);

}  // namespace platform
