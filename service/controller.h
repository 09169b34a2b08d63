// The program run by an administrator: installs the service when it is not
// installed, starts it when it is stopped, leaves it alone when it runs, and
// offers to stop it in any other state. Messages go to the terminal.
#pragma once

#include <functional>
#include <string>

#include "platform/service_control.h"

namespace svc {

// The service's description in the service manager.
inline constexpr char kServiceDescription[] =
    "如果停止此服务，ORLU "
    "SSD的设备将不会被发现。如果禁用此服务，任何依赖此服务的服务都无法正常启动。";

inline constexpr char kMsgDispatchFailed[] = "启动服务出错，错误码：%d";
inline constexpr char kMsgStartFailed[] = "启动服务失败";
inline constexpr char kMsgNoOwnPath[] = "创建服务失败，未能获取应用程序当前的路径";
inline constexpr char kMsgAskStop[] = "停止服务?";
inline constexpr char kMsgRemoveFailed[] = "删除服务失败";

struct ControllerIo {
  // Shows a message (with the service name as its caption).
  std::function<void(const std::string& message)> say;
  // Asks a yes/no question; true for yes.
  std::function<bool(const std::string& question)> ask;
  // The service program the unit runs: the installed one; empty when it
  // cannot be had.
  std::function<std::string()> ownPath;
  // Why the service must not be installed or started from here (see
  // install_layout::InstallationProblem); empty, or unset, when nothing
  // stands against it.
  std::function<std::string()> installationProblem;
};

// The controller's whole run. 0 when it ended as asked (including a "no"),
// 1 when installing or starting failed or was refused.
int RunOrInstall(platform::ServiceManager& manager, const ControllerIo& io);

bool InstallService(platform::ServiceManager& manager, const ControllerIo& io,
                    platform::ServiceState& state);
bool StartOwnService(platform::ServiceManager& manager);
bool StopOwnService(platform::ServiceManager& manager);
// Asks the service to stop and unregisters it (it goes once it has stopped).
// True when it is gone or was never installed; false, said, when the manager
// refused.
bool RemoveOwnService(platform::ServiceManager& manager, const ControllerIo& io);

// The terminal's form of the controller's messages: a line on standard error;
// a question read from standard input, where "y", "yes" or "是" is yes and
// anything else (or no input) is no. The service program is that of the
// build's installation root, and this program must be it.
ControllerIo TerminalIo();

}  // namespace svc
