/*
 * Carries out the controller's work against a service manager. RunOrInstall queries the service's
 * state once and checks the installation before installing or starting. It installs the service
 * when absent, then starts it, leaves it or offers to stop it according to that state. Every
 * message and question goes through the ControllerIo callbacks, which TerminalIo fills for a
 * terminal.
 */
#include "service/controller.h"

#include <cstdio>
#include <iostream>

#include "common/install/install_layout.h"
#include "platform/process.h"

namespace svc {
namespace {

using platform::ServiceState;

// Strips spaces, tabs and line ends at both ends; text made only of these gives an empty string.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool InstallService(platform::ServiceManager& manager, const ControllerIo& io,
                    ServiceState& state) {
  const std::string path = io.ownPath();
  if (path.empty()) {
    io.say(kMsgNoOwnPath);
    return false;
  }
  if (!manager.Install(install_layout::kServiceName, kServiceDescription, path)) return false;
  // The caller's state becomes stopped so that RunOrInstall's switch goes on to start the new
  // service.
  state = ServiceState::kStopped;
  return true;
}

bool StartOwnService(platform::ServiceManager& manager) {
  return manager.Start(install_layout::kServiceName);
}

bool StopOwnService(platform::ServiceManager& manager) {
  // Done once the service exists, whatever became of the stop request.
  if (manager.Query(install_layout::kServiceName) == ServiceState::kNotInstalled) return false;
  manager.Stop(install_layout::kServiceName);
  return true;
}

bool RemoveOwnService(platform::ServiceManager& manager, const ControllerIo& io) {
  const ServiceState state = manager.Query(install_layout::kServiceName);
  if (state == ServiceState::kNotInstalled) return true;
  // A stop is only asked for; removal is tried at once, whatever the stop did.
  if (state != ServiceState::kStopped) manager.Stop(install_layout::kServiceName);
  if (manager.Remove(install_layout::kServiceName)) return true;
  io.say(kMsgRemoveFailed);
  return false;
}

int RunOrInstall(platform::ServiceManager& manager, const ControllerIo& io) {
  ServiceState state = manager.Query(install_layout::kServiceName);
  // Installing or starting hands root to the installation's files.
  if (state == ServiceState::kNotInstalled || state == ServiceState::kStopped) {
    // A running or pending service skips this check, so the stop offer still works on a broken
    // installation.
    const std::string problem = io.installationProblem ? io.installationProblem() : "";
    if (!problem.empty()) {
      io.say(problem);
      return 1;
    }
  }
  if (state == ServiceState::kNotInstalled) {
    if (!InstallService(manager, io, state)) return 1;
  } else if (state == ServiceState::kStopped) {
    // A unit whose writing was cut short loads as a stopped (or masked) one:
    // installing again writes it whole and leaves a sound one as it is.
    if (const std::string path = io.ownPath(); !path.empty())
      manager.Install(install_layout::kServiceName, kServiceDescription, path);
  }
  // After a fresh install the state reads stopped, so the service is started here too. Any state
  // other than stopped or running, such as a pending one, gets the stop question, and a no returns
  // 0.
  switch (state) {
    case ServiceState::kStopped:
      if (!StartOwnService(manager)) {
        io.say(kMsgStartFailed);
        return 1;
      }
      return 0;
    case ServiceState::kRunning:
      return 0;
    default:
      if (io.ask(kMsgAskStop)) StopOwnService(manager);
      return 0;
  }
}

ControllerIo TerminalIo() {
  ControllerIo io;
  io.say = [](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", install_layout::kServiceName, message.c_str());
  };
  io.ask = [](const std::string& question) {
    std::fprintf(stderr, "%s: %s [y/N] ", install_layout::kServiceName, question.c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    // getline drops the newline and Trim the rest, so "yes\r" counts as yes; no input at all is a
    // no.
    answer = Trim(answer);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "是";
  };
  // The installed program's path, whatever path this program was started from.
  io.ownPath = [] {
    return install_layout::ServiceProgramIn(install_layout::DefaultInstallRoot());
  };
  io.installationProblem = [] {
    return install_layout::InstallationProblem(install_layout::DefaultInstallRoot(),
                                               platform::ExecutablePath());
  };
  return io;
}

}  // namespace svc
