// The service control manager: services are registered with it, started and
// stopped through it, and the service process reports its state to it from
// the dispatcher's thread.
#include "platform/service_control.h"

#include "platform/win/windows_api.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/service_signals.h"
#include "platform/win/service_control_hook.h"
#include "platform/win/wide.h"

namespace platform {
namespace {

struct ScHandleCloser {
  void operator()(SC_HANDLE handle) const {
    if (handle != nullptr) ::CloseServiceHandle(handle);
  }
};
using ScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ScHandleCloser>;

// A name the manager takes as it is: no separators, nothing to be read as
// another service's.
bool IsServiceName(const std::string& name) {
  if (name.empty() || name.size() > 256) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// The command line the manager runs: the program's path in quotes, so that a
// folder with a space in its name ("Program Files") cannot be read as a
// shorter program's.
std::wstring QuotedProgram(const std::string& exePath) { return L"\"" + win::Wide(exePath) + L"\""; }

class WindowsServiceManager final : public ServiceManager {
 public:
  explicit WindowsServiceManager(ScHandle manager) : manager_(std::move(manager)) {}

  bool Install(const std::string& name, const std::string& description,
               const std::string& exePath) override {
    if (!IsServiceName(name) || exePath.empty() || exePath.find('"') != std::string::npos)
      return false;
    const std::wstring wideName = win::Wide(name);
    const std::wstring command = QuotedProgram(exePath);
    ScHandle service(::CreateServiceW(manager_.get(), wideName.c_str(), wideName.c_str(),
                                      SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                      SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
                                      nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) {
      if (::GetLastError() != ERROR_SERVICE_EXISTS) return false;
      // One of that name that runs another program was left by an install
      // cut short or by an older installation: it is written again.
      return Repair(wideName, command, description);
    }
    SetDescription(service.get(), description);
    return true;
  }

  bool Start(const std::string& name) override {
    ScHandle service = Open(name, SERVICE_START);
    return service && (::StartServiceW(service.get(), 0, nullptr) ||
                       ::GetLastError() == ERROR_SERVICE_ALREADY_RUNNING);
  }

  bool Stop(const std::string& name) override {
    ScHandle service = Open(name, SERVICE_STOP);
    SERVICE_STATUS status{};
    return service && (::ControlService(service.get(), SERVICE_CONTROL_STOP, &status) ||
                       ::GetLastError() == ERROR_SERVICE_NOT_ACTIVE);
  }

  ServiceState Query(const std::string& name) override {
    if (!IsServiceName(name)) return ServiceState::kNotInstalled;
    ScHandle service(
        ::OpenServiceW(manager_.get(), win::Wide(name).c_str(), SERVICE_QUERY_STATUS));
    if (!service)
      return ::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceState::kNotInstalled
                                                               : ServiceState::kUnknown;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                                reinterpret_cast<BYTE*>(&status), sizeof status, &needed))
      return ServiceState::kUnknown;
    switch (status.dwCurrentState) {
      case SERVICE_STOPPED:
        return ServiceState::kStopped;
      case SERVICE_START_PENDING:
        return ServiceState::kStartPending;
      case SERVICE_STOP_PENDING:
        return ServiceState::kStopPending;
      case SERVICE_RUNNING:
      case SERVICE_CONTINUE_PENDING:
      case SERVICE_PAUSE_PENDING:
      case SERVICE_PAUSED:
        return ServiceState::kRunning;
      default:
        return ServiceState::kUnknown;
    }
  }

  bool Remove(const std::string& name) override {
    ScHandle service = Open(name, DELETE);
    return service && ::DeleteService(service.get());
  }

 private:
  ScHandle Open(const std::string& name, DWORD access) {
    if (!IsServiceName(name)) return nullptr;
    return ScHandle(::OpenServiceW(manager_.get(), win::Wide(name).c_str(), access));
  }

  static void SetDescription(SC_HANDLE service, const std::string& description) {
    std::wstring text = win::Wide(description);
    SERVICE_DESCRIPTIONW info{text.data()};
    ::ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &info);
  }

  // False when the registration is as Install writes it already.
  bool Repair(const std::wstring& name, const std::wstring& command,
              const std::string& description) {
    ScHandle service(::OpenServiceW(manager_.get(), name.c_str(),
                                    SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG));
    if (!service) return false;
    DWORD needed = 0;
    ::QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (needed == 0 || !::QueryServiceConfigW(service.get(), config, needed, &needed))
      return false;
    const bool same = config->lpBinaryPathName != nullptr &&
                      command == config->lpBinaryPathName &&
                      config->dwServiceType == SERVICE_WIN32_OWN_PROCESS &&
                      config->dwStartType == SERVICE_AUTO_START;
    if (same) return false;
    if (!::ChangeServiceConfigW(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                                nullptr, nullptr, name.c_str()))
      return false;
    SetDescription(service.get(), description);
    return true;
  }

  ScHandle manager_;
};

// The running service's side: its name, its status handle and what it last
// reported. Set by the dispatcher's service function, read by whoever
// reports.
struct RunningService {
  std::mutex mutex;
  std::wstring name;
  SERVICE_STATUS_HANDLE handle = nullptr;
  SERVICE_STATUS status{};
  std::function<void()> main;
};

RunningService& Running() {
  static RunningService* running = new RunningService();  // outlives every thread
  return *running;
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      win::DeliverServiceControl(ServiceControl::kStop);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      win::DeliverServiceControl(ServiceControl::kInterrogate);
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
  RunningService& running = Running();
  std::function<void()> main;
  {
    std::lock_guard<std::mutex> hold(running.mutex);
    running.handle =
        ::RegisterServiceCtrlHandlerExW(running.name.c_str(), &ControlHandler, nullptr);
    if (running.handle == nullptr) return;
    running.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    main = running.main;
  }
  main();
  // The service reports its own stop; one that ended without saying so is
  // reported stopped here, or the manager would wait for it.
  std::lock_guard<std::mutex> hold(running.mutex);
  if (running.status.dwCurrentState != SERVICE_STOPPED) {
    running.status.dwCurrentState = SERVICE_STOPPED;
    running.status.dwControlsAccepted = 0;
    running.status.dwWaitHint = 0;
    ::SetServiceStatus(running.handle, &running.status);
  }
}

}  // namespace

std::unique_ptr<ServiceManager> CreateSystemServiceManager() {
  ScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return nullptr;
  return std::make_unique<WindowsServiceManager>(std::move(manager));
}

bool RunAsService(const std::string& name, bool, const std::function<void()>& serviceMain) {
  RunningService& running = Running();
  {
    std::lock_guard<std::mutex> hold(running.mutex);
    running.name = win::Wide(name);
    running.main = serviceMain;
  }
  std::wstring tableName = running.name;
  SERVICE_TABLE_ENTRYW table[] = {{tableName.data(), &ServiceMain}, {nullptr, nullptr}};
  // Fails at once, with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, in a process
  // the manager did not start.
  return ::StartServiceCtrlDispatcherW(table) != FALSE;
}

bool NotifyServiceManager(std::string_view state) {
  RunningService& running = Running();
  std::lock_guard<std::mutex> hold(running.mutex);
  if (running.handle == nullptr) return false;
  const ServiceStatusReport report = ServiceStatusOfNotify(state);
  SERVICE_STATUS& status = running.status;
  const bool pending = report.state == ReportedState::kStartPending ||
                       report.state == ReportedState::kStopPending;
  switch (report.state) {
    case ReportedState::kStartPending:
      status.dwCurrentState = SERVICE_START_PENDING;
      break;
    case ReportedState::kRunning:
      status.dwCurrentState = SERVICE_RUNNING;
      break;
    case ReportedState::kStopPending:
      status.dwCurrentState = SERVICE_STOP_PENDING;
      break;
    case ReportedState::kStopped:
      status.dwCurrentState = SERVICE_STOPPED;
      break;
  }
  // Stop and shutdown are taken once the service runs, not while it starts.
  status.dwControlsAccepted = report.state == ReportedState::kRunning
                                  ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN
                                  : 0;
  // The manager counts a pending step by its checkpoint going up.
  status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
  status.dwWaitHint = pending ? report.waitHintMs : 0;
  status.dwWin32ExitCode = NO_ERROR;
  return ::SetServiceStatus(running.handle, &status) != FALSE;
}

}  // namespace platform
