#include "client/shell/service_supervision.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "platform/process.h"
#include "service/install_layout.h"

extern char** environ;

namespace shell {
namespace {
namespace fs = std::filesystem;

const ServiceSupervision* testingSupervision = nullptr;

// pkexec acts for its parent and refuses an orphan, so it stays our child; a
// thread of its own reaps it so that the UI never waits for it.
bool SpawnAndReap(const std::vector<std::string>& argv) {
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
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
  const char* root = std::getenv("ORLUSSD_INSTALL_ROOT");
  s.installRoot = root && *root ? root : install_layout::DefaultInstallRoot();
  s.copySource = fs::path(ownDir).parent_path().string();
  s.processName = install_layout::kServiceProgram;
  s.launch = [](const std::string& program) { return LaunchWithOwnToken(program) != 0; };
  return s;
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
  fs::copy(supervision.copySource, supervision.installRoot,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return ec ? 0 : 1;
}

int LaunchWithOwnToken(const std::string& program) {
  if (program.empty()) return 0;
  if (::geteuid() == 0) return platform::StartProcess(program) ? 1 : 0;
  return SpawnAndReap({"pkexec", program}) ? 1 : 0;
}

}  // namespace shell

void CMainWnd::CheckService() {
  const shell::ServiceSupervision& supervision = shell::CurrentServiceSupervision();
  if (!supervision.active) return;
  if (shell::IsServiceRunning(supervision.processName)) return;
  shell::EnsureServiceFiles(supervision);
  if (ShowPopMessage(Text("OtherAlert_NoServer"), 0) != 1) return;
  const bool started = supervision.launch && supervision.launch(supervision.ServiceProgram());
  shell::TraceLine(started ? "service program started" : "service program not started");
}
