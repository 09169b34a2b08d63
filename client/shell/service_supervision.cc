#include "client/shell/service_supervision.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "client/shell/trace.h"
#include "common/install/install_layout.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/trusted_files.h"
#include "platform/user_session.h"

namespace shell {
namespace {
namespace fs = std::filesystem;

const ServiceSupervision* testingSupervision = nullptr;

// pkexec acts for its parent and refuses an orphan, so it stays our child,
// reaped in the background so that the UI never waits for it.
bool SpawnAndReap(const std::vector<std::string>& argv) {
  const platform::ProcessId pid = platform::SpawnChild(argv);
  if (pid == platform::kNoProcess) return false;
  platform::ReapInBackground(pid);
  return true;
}

constexpr fs::perms kWritableByOthers = fs::perms::group_write | fs::perms::others_write;

// Copies `source` into `destination` recursively, nobody but the owner
// allowed to write what is copied whatever the source's modes: the service
// runs the copy as root. Folders stay the owner's alone until the copy is
// complete, so that nobody opens a file on the way.
bool CopyWithoutOthersWrite(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  std::vector<std::pair<fs::path, fs::perms>> folders;
  fs::recursive_directory_iterator it(source, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path target = destination / fs::relative(it->path(), source, ec);
    if (ec) break;
    const fs::file_status status = fs::status(it->path(), ec);
    if (ec) break;
    if (fs::is_directory(status)) {
      fs::create_directory(target, ec);
      if (!ec) fs::permissions(target, fs::perms::owner_all, ec);
      folders.emplace_back(target, status.permissions() & ~kWritableByOthers);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::permissions(target, status.permissions() & ~kWritableByOthers, ec);
    }
    if (ec) break;
  }
  std::error_code permsError;
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    fs::permissions(folder->first, folder->second, permsError);
  return !ec && !permsError;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

}  // namespace

std::string ServiceSupervision::ServiceProgram() const {
  return (fs::path(installRoot) / "service" / install_layout::kServiceProgram).string();
}

ServiceSupervision DefaultServiceSupervision() {
  ServiceSupervision s;
  const std::string ownDir = platform::ExecutableDir();
  s.active = !install_layout::InstallRootOf(ownDir).empty();
  s.installRoot = InstallRootFor(std::getenv("ORLUSSD_INSTALL_ROOT"));
  s.copySource = fs::path(ownDir).parent_path().string();
  s.processName = install_layout::kServiceProgram;
  s.launch = [](const std::string& program) { return LaunchWithOwnToken(program) != 0; };
  return s;
}

std::string InstallRootFor(const char* overrideRoot) {
  if (overrideRoot && *overrideRoot && platform::RootOnlyTreeProblem(overrideRoot).empty())
    return overrideRoot;
  return install_layout::DefaultInstallRoot();
}

const ServiceSupervision& CurrentServiceSupervision() {
  if (testingSupervision) return *testingSupervision;
  static const ServiceSupervision supervision = DefaultServiceSupervision();
  return supervision;
}

void SetServiceSupervisionForTesting(const ServiceSupervision* supervision) {
  testingSupervision = supervision;
}

int IsServiceProgramPresent(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return file.is_open() ? 1 : 0;
}

int IsServiceRunning(const std::string& name) { return platform::IsProcessRunning(name) ? 1 : 0; }

int EnsureServiceFiles(const ServiceSupervision& supervision) {
  if (IsServiceProgramPresent(supervision.ServiceProgram())) return 1;
  // The client runs from the installation itself: nothing to copy it from.
  if (supervision.copySource.empty() || SameFolder(supervision.copySource, supervision.installRoot))
    return 0;
  // Nor into a folder of its own source, which a recursive copy never leaves.
  const fs::path source = fs::path(supervision.copySource).lexically_normal();
  const fs::path root = fs::path(supervision.installRoot).lexically_normal();
  const auto [sourceEnd, rootAt] =
      std::mismatch(source.begin(), source.end(), root.begin(), root.end());
  if (sourceEnd == source.end()) return 0;
  std::error_code ec;
  fs::create_directories(supervision.installRoot, ec);
  if (ec) return 0;
  return CopyWithoutOthersWrite(supervision.copySource, supervision.installRoot) ? 1 : 0;
}

int LaunchWithOwnToken(const std::string& program) {
  if (program.empty()) return 0;
  // It runs as root: refused unless only root can have put it there.
  if (const std::string problem = platform::RootOnlyProblem(program); !problem.empty()) {
    std::fprintf(stderr, "ORLUSSD: the service program is not started: %s\n", problem.c_str());
    TraceLine("service program refused");
    return 0;
  }
  if (platform::RunsAsAdministrator()) return platform::StartProcess(program) ? 1 : 0;
  return SpawnAndReap({"pkexec", program}) ? 1 : 0;
}

}  // namespace shell
