// Where the programs of an installation lie. An installation is one folder
// (the installation root) with "app" (the client, the drive tool, the
// language folder) and "service" (the device-watch service) below it, and the
// bridge library in "lib". Programs find each other from their own location,
// so an installation works wherever it is unpacked; in a build tree, where
// every program lies in one folder, they find each other side by side.
#pragma once

#include <string>

namespace install_layout {

inline constexpr char kClientProgram[] = "ORLUSSD";
inline constexpr char kServiceProgram[] = "ORLUSSDServer";
inline constexpr char kServiceName[] = "ORLUSSDServer";
inline constexpr char kBridgeLibrary[] = "libJMUsbDll.so";

// The root the build installs into (cmake --install, the package).
std::string DefaultInstallRoot();

// The folder above `programDir` when `programDir` is the "app" or "service"
// folder of an installation; empty otherwise (a build tree).
std::string InstallRootOf(const std::string& programDir);

// The path of program `name`, which lies in `subFolder` of the installation
// that `programDir` belongs to, or beside `programDir` outside an
// installation.
std::string SiblingProgram(const std::string& programDir, const std::string& subFolder,
                           const std::string& name);

// The client the service starts, and the service program the client watches,
// as seen from the running program's own folder.
std::string ClientProgramPath();
std::string ServiceProgramPath();

// The programs and the bridge library of the installation at `root`.
std::string ClientProgramIn(const std::string& root);
std::string ServiceProgramIn(const std::string& root);
std::string BridgeLibraryIn(const std::string& root);

// Why the service, which runs as root, must not be installed or run from the
// installation at `root` as `runningProgram` (this process's program file):
// the installation is not root's alone (a file in it, or a folder on the way
// from "/", can be changed by someone else), or the running program is not
// the installation's service program. Empty when nothing stands against it.
std::string InstallationProblem(const std::string& root, const std::string& runningProgram);

}  // namespace install_layout
