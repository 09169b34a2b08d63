/*
 * Finds program paths from the running program's folder. InstallRootOf recognises an "app" or
 * "service" leaf folder; SiblingProgram then looks under the installation root, or beside the
 * program outside an installation. The *In functions build fixed paths below a given root.
 * InstallationProblem first checks that the running file is the installed service program, and
 * only then that the tree is root-only.
 */
#include "common/install/install_layout.h"

#include <filesystem>

#include "platform/process.h"
#include "platform/trusted_files.h"

#ifndef ORLU_INSTALL_ROOT
// Used only when the build defines no root of its own.
#define ORLU_INSTALL_ROOT "/opt/KrypDisk/ORLU SSD"
#endif

namespace install_layout {
namespace fs = std::filesystem;

std::string DefaultInstallRoot() { return ORLU_INSTALL_ROOT; }

// A trailing slash is allowed: "/opt/x/app/" has an empty filename, so the leaf comes from the
// parent path and the root is "/opt/x". A bare "app" has an empty parent and yields an empty
// string.
std::string InstallRootOf(const std::string& programDir) {
  if (programDir.empty()) return {};
  const fs::path dir = fs::path(programDir).lexically_normal();
  const fs::path leaf = dir.has_filename() ? dir.filename() : dir.parent_path().filename();
  if (leaf != "app" && leaf != "service") return {};
  const fs::path root = (dir.has_filename() ? dir : dir.parent_path()).parent_path();
  return root.empty() ? std::string() : root.string();
}

// "/opt/x/service" with "app" and "ORLUSSD" gives "/opt/x/app/ORLUSSD"; "/build/bin" gives
// "/build/bin/ORLUSSD".
std::string SiblingProgram(const std::string& programDir, const std::string& subFolder,
                           const std::string& name) {
  if (programDir.empty()) return {};
  const std::string root = InstallRootOf(programDir);
  if (!root.empty()) return (fs::path(root) / subFolder / name).string();
  return (fs::path(programDir) / name).string();
}

std::string ClientProgramPath() {
  return SiblingProgram(platform::ExecutableDir(), "app", kClientProgram);
}

std::string ServiceProgramPath() {
  return SiblingProgram(platform::ExecutableDir(), "service", kServiceProgram);
}

std::string ClientProgramIn(const std::string& root) {
  return (fs::path(root) / "app" / kClientProgram).string();
}

std::string ServiceProgramIn(const std::string& root) {
  return (fs::path(root) / "service" / kServiceProgram).string();
}

std::string BridgeLibraryIn(const std::string& root) {
  return (fs::path(root) / "lib" / kBridgeLibrary).string();
}

std::string InstallationProblem(const std::string& root, const std::string& runningProgram) {
  const std::string expected = ServiceProgramIn(root);
  std::error_code ec;
  // The error_code overload returns false on error, so a missing file or service program is
  // reported as a mismatch instead of throwing.
  if (runningProgram.empty() || !fs::equivalent(runningProgram, expected, ec))
    return "this program (" + runningProgram + ") is not the installed service program " +
           expected + "; install and run that one";
  // The tree is checked only once the running program is known to be the installed one.
  const std::string problem = platform::RootOnlyTreeProblem(root);
  if (!problem.empty())
    return "the installation " + root + " is not safe for a service that runs as root: " + problem +
           ". Only root may own and write it and the folders above it";
  return {};
}

}  // namespace install_layout
