// The client's care for the device-watch service: when no service process
// runs, the client puts the installation's files in place if the service
// program is missing, asks the user, and on a yes runs the service program,
// which installs or starts the service by itself.
//
// Only an installed client (one that lies in the "app" folder of an
// installation) looks after the service; a client run from a build tree
// leaves it alone (there, `ORLUSSDServer --foreground` plays the service).
#pragma once

#include <functional>
#include <string>

namespace shell {

struct ServiceSupervision {
  // False: CheckService does nothing.
  bool active = false;
  // The installation the service runs from: missing files are copied there
  // and its service program is the one checked and run.
  std::string installRoot;
  // The folder above the client's own folder: the copy's source.
  std::string copySource;
  // The program name looked for among the running processes.
  std::string processName;
  // Runs the service program with the client's rights; true when it started.
  std::function<bool(const std::string& program)> launch;

  std::string ServiceProgram() const;
};

// The supervision of this client: active when it lies in an installation's
// "app" folder. The installation root is InstallRootFor($ORLUSSD_INSTALL_ROOT).
ServiceSupervision DefaultServiceSupervision();
// The build's installation root, or `overrideRoot` (development and tests)
// when that installation is root's alone: the service program is run as root
// and copied into it.
std::string InstallRootFor(const char* overrideRoot);
// What CheckService uses; tests replace it (null restores the default).
const ServiceSupervision& CurrentServiceSupervision();
void SetServiceSupervisionForTesting(const ServiceSupervision* supervision);

// 1 when the service program file can be opened for reading.
int IsServiceProgramPresent(const std::string& path);
// 1 when a process whose program file is named `name` runs (letter case
// counting).
int IsServiceRunning(const std::string& name);
// 1 when the service program is present or the copy of the installation
// succeeded, 0 when the copy failed or there was nothing to copy from. What
// is copied can be written by its owner only.
int EnsureServiceFiles(const ServiceSupervision& supervision);
// Runs `program` with the client's own rights, in a process session of its
// own, not waited for: directly when the client runs as root, else through
// pkexec, which asks for an administrator's consent. Nonzero when started;
// 0 without running it when anyone but root could have changed the program
// or a folder above it.
int LaunchWithOwnToken(const std::string& program);

}  // namespace shell
