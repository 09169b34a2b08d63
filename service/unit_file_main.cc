// Prints the systemd unit of the installed service: the same text the service
// program writes when it installs itself, so that the package ships it.
#include <cstdio>

#include "common/install/install_layout.h"
#include "platform/systemd_service_manager.h"
#include "service/controller.h"

int main() {
  using platform::SystemdServiceManager;
  const std::string text = SystemdServiceManager::UnitFileText(
      SystemdServiceManager::Scope::kSystem, install_layout::kServiceName, svc::kServiceDescription,
      install_layout::ServiceProgramIn(install_layout::DefaultInstallRoot()));
  if (text.empty()) return 1;
  return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
