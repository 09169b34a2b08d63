// ORLUSSDServer: the device-watch service and its own controller.
//
//   started by the service manager    the service: watches the drives
//   run by an administrator           installs, starts, or offers to stop it
//   run with --foreground             the watcher in the terminal, without
//                                     systemd; the client starts as the user
//                                     who runs it (development and tests)
//   run with --remove                 stops the service and unregisters it
//
// As a service and as the controller it runs only as the installation the
// build names (ORLU_INSTALL_ROOT), and only while that installation is root's
// alone. Only a foreground run takes the client from $ORLUSSD_INSTALL_ROOT,
// or else from beside itself as in a build tree.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/install/install_layout.h"
#include "platform/process.h"
#include "platform/service_signals.h"
#include "platform/service_control.h"
#include "platform/trusted_files.h"
#include "service/controller.h"
#include "service/service_instance.h"
#include "service/session_launcher.h"

namespace {

// Stop and shutdown, and the question for the state, come to the service's
// control handler from a thread of their own.
void StartControlThread(svc::ServiceInstance& instance) {
  platform::ListenForServiceControl([&instance](platform::ServiceControl control) {
    svc::ServiceCtrlHandler(instance, control == platform::ServiceControl::kInterrogate
                                          ? svc::kControlInterrogate
                                          : svc::kControlStop);
  });
}

// Where a run finds the client and the bridge library.
struct RunPaths {
  std::string client;
  std::string bridgeLibrary;
};

RunPaths ForegroundPaths() {
  if (const char* root = std::getenv("ORLUSSD_INSTALL_ROOT"); root && *root)
    return {install_layout::ClientProgramIn(root), install_layout::BridgeLibraryIn(root)};
  return {install_layout::ClientProgramPath(), install_layout::kBridgeLibrary};
}

RunPaths InstalledPaths() {
  const std::string root = install_layout::DefaultInstallRoot();
  return {install_layout::ClientProgramIn(root), install_layout::BridgeLibraryIn(root)};
}

int RunService(bool foreground, const RunPaths& paths) {
  // Never destroyed: the control thread may still hold it at exit.
  auto& instance = *new svc::ServiceInstance();
  // Blocked before any thread starts, so that every thread inherits the mask.
  platform::BlockServiceControlSignals();

  std::atomic<int> reportError{0};
  if (foreground) {
    instance.statusSink = [](std::string_view) { return true; };
    instance.watcherHooks.launch = svc::LaunchAsCurrentUser;
    // Tests stretch the tick to see what the device events do on their own.
    if (const char* tick = std::getenv("ORLUSSD_WATCH_TICK_MS"); tick && *tick) {
      char* end = nullptr;
      const unsigned long ms = std::strtoul(tick, &end, 10);
      if (*end == '\0' && ms > 0 && ms <= 3600000) instance.tickMs = static_cast<unsigned>(ms);
    }
  } else {
    instance.statusSink = [&reportError](std::string_view message) {
      if (platform::NotifyServiceManager(message)) return true;
      reportError.store(errno != 0 ? errno : ENOTCONN);
      return false;
    };
    // The client runs as the session's user: nobody else may have changed it.
    // The reason is said once, not at every tick (the watcher's thread only).
    instance.watcherHooks.launch = [lastProblem = std::string()](const std::string& path) mutable {
      const std::string problem = platform::RootOnlyProblem(path);
      if (!problem.empty() && problem != lastProblem)
        std::fprintf(stderr, "%s: the client is not started: %s\n", install_layout::kServiceName,
                     problem.c_str());
      lastProblem = problem;
      return problem.empty() && svc::LaunchInConsoleSession(path);
    };
  }
  instance.clientPath = paths.client;
  instance.bridgeLibrary = paths.bridgeLibrary;
  const std::string clientName = std::filesystem::path(instance.clientPath).filename().string();
  if (foreground) {
    instance.watcherHooks.isClientRunning = [clientName] {
      return svc::IsClientRunning(clientName);
    };
  } else {
    instance.watcherHooks.isClientRunning = [clientName] {
      return svc::IsClientRunningInActiveSession(clientName);
    };
  }

  StartControlThread(instance);
  svc::ServiceMainProc(instance);
  if (instance.currentState.load() != svc::kStateRunning &&
      instance.currentState.load() != svc::kStateStopPending) {
    // The service manager did not take the service's reports.
    std::fprintf(stderr, "%s: ", install_layout::kServiceName);
    std::fprintf(stderr, svc::kMsgDispatchFailed, reportError.load());
    std::fputc('\n', stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool foreground = argc == 2 && std::strcmp(argv[1], "--foreground") == 0;
  const bool remove = argc == 2 && std::strcmp(argv[1], "--remove") == 0;
  if (argc > 1 && !foreground && !remove) {
    std::fprintf(stderr, "usage: %s [--foreground | --remove]\n", argv[0]);
    return 2;
  }
  if (foreground) return RunService(true, ForegroundPaths());
  if (!remove) {
    int serviceResult = 1;
    const std::string unit = std::string(install_layout::kServiceName) + ".service";
    const bool ranAsService = platform::RunAsService(
        install_layout::kServiceName, svc::IsStartedAsService(unit), [&serviceResult] {
          const std::string problem = install_layout::InstallationProblem(
              install_layout::DefaultInstallRoot(), platform::ExecutablePath());
          if (!problem.empty()) {
            std::fprintf(stderr, "%s: not started: %s\n", install_layout::kServiceName,
                         problem.c_str());
            return;
          }
          serviceResult = RunService(false, InstalledPaths());
        });
    if (ranAsService) return serviceResult;
  }

  // No service manager to install into: nothing can be done.
  const auto manager = platform::CreateSystemServiceManager();
  if (!manager) return 1;
  if (remove) return svc::RemoveOwnService(*manager, svc::TerminalIo()) ? 0 : 1;
  return svc::RunOrInstall(*manager, svc::TerminalIo());
}
