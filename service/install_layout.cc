/*
 * Works out the installation's folders from where a program sits. A program in an "app" or
 * "service" folder has the folder above as its root, and its sibling programs are found under that
 * root.
 */
#include "service/install_layout.h"

#include <filesystem>

#include "platform/process.h"

#ifndef ORLU_INSTALL_ROOT
#define ORLU_INSTALL_ROOT "/opt/KrypDisk/ORLU SSD"
#endif

namespace install_layout {
namespace fs = std::filesystem;

std::string DefaultInstallRoot() { return ORLU_INSTALL_ROOT; }

// Trailing slashes are allowed: "/x/app/" and "/x/app" both give "/x", while "/x/bin" or a bare
// "app" give empty.
std::string InstallRootOf(const std::string& programDir) {
  if (programDir.empty()) return {};
  const fs::path dir = fs::path(programDir).lexically_normal();
  const fs::path leaf = dir.has_filename() ? dir.filename() : dir.parent_path().filename();
  if (leaf != "app" && leaf != "service") return {};
  const fs::path root = (dir.has_filename() ? dir : dir.parent_path()).parent_path();
  return root.empty() ? std::string() : root.string();
}

std::string SiblingProgram(const std::string& programDir, const std::string& subFolder,
                           const std::string& name) {
  if (programDir.empty()) return {};
  const std::string root = InstallRootOf(programDir);
  if (!root.empty()) return (fs::path(root) / subFolder / name).string();
  // Outside such a layout, as in a build tree, the sibling is looked for beside the program.
  return (fs::path(programDir) / name).string();
}

std::string ClientProgramPath() {
  return SiblingProgram(platform::ExecutableDir(), "app", kClientProgram);
}

std::string ServiceProgramPath() {
  return SiblingProgram(platform::ExecutableDir(), "service", kServiceProgram);
}

}  // namespace install_layout
