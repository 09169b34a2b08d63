// The device-watch service's cost while it waits: CPU time and peak resident
// memory of ORLUSSDServer over 60 one-second ticks with one locked drive
// attached since its start (each tick lists the drives, reads the drive's
// state and looks for a running client; none is started).
//
// usage: service_idle_bench [--ticks N]   (other arguments are ignored)
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace {
namespace fs = std::filesystem;

// These pass marks are printed beside the figures: CPU share in percent of one core, and peak
// resident memory in MiB. Missing them is only reported; the exit code stays 0.
constexpr double kCpuGoalPercent = 0.05;
constexpr double kRssGoalMiB = 8.0;

int Run(const std::string& command) { return std::system(command.c_str()); }

// Nanoseconds on the CPU of every thread of `pid`.
long long CpuNanoseconds(pid_t pid) {
  long long total = 0;
  const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(taskDir.c_str());
  // Returns -1 when the task folder cannot be opened, which happens once the process no longer
  // exists; main treats that as the service having ended early.
  if (!dir) return -1;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    // The first field of schedstat is the thread's time on the CPU in nanoseconds. A thread that
    // ends between readdir and the open just reads nothing and adds nothing.
    std::ifstream in(taskDir + "/" + entry->d_name + "/schedstat");
    long long onCpu = 0;
    if (in >> onCpu) total += onCpu;
  }
  ::closedir(dir);
  return total;
}

// Returns the number after the field name in /proc status; strtol skips the spaces and stops at "
// kB", so "VmHWM:   5120 kB" gives 5120. Returns -1 when the file or the field is missing.
long StatusKiB(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = 60;
  // Each argument is checked together with the one after it, so a trailing --ticks with no value
  // is ignored. A value below 1 becomes 1, and so does a non-number, because atoi gives 0.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--ticks") == 0) ticks = std::max(1, std::atoi(argv[i + 1]));

  const std::string bin = platform::ExecutableDir();
  const std::string service = bin + "/ORLUSSDServer";
  const std::string drivesim = bin + "/drivesim";
  char pattern[] = "/tmp/orlu-service-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  ::setenv("DRIVESIM_DIR", (dir + "/sim").c_str(), 1);
  ::setenv("ORLU_LETTER_MAP", (dir + "/sim/letters").c_str(), 1);
  // The drive is attached before the service is forked, so it is present from the service's start.
  // A nonzero status from either command aborts before anything is measured.
  if (Run("'" + drivesim + "' start >/dev/null") != 0 ||
      Run("'" + drivesim + "' attach --password bench1234 >/dev/null") != 0) {
    std::fprintf(stderr, "the emulator could not be started\n");
    return 1;
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(service.c_str(), service.c_str(), "--foreground", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // From just before the first tick to just after the last one.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The CPU reading starts half a second after the fork, leaving out the service's start-up.
  const long long cpuStart = CpuNanoseconds(pid);
  const auto wallStart = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(ticks));
  const long long cpuEnd = CpuNanoseconds(pid);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  // Both memory fields are read before SIGTERM, while /proc still has the process. VmHWM is the
  // peak over its whole life, and VmRSS is the size at this moment.
  const long hwmKiB = StatusKiB(pid, "VmHWM:");
  const long rssKiB = StatusKiB(pid, "VmRSS:");
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The emulator and the folder are cleaned up before the readings are checked, so a failed
  // reading does not leave them behind.
  Run("'" + drivesim + "' stop >/dev/null");
  fs::remove_all(dir);

  if (cpuStart < 0 || cpuEnd < 0 || hwmKiB < 0) {
    std::fprintf(stderr, "the service ended before it was measured\n");
    return 1;
  }
  const double cpuMs = static_cast<double>(cpuEnd - cpuStart) / 1e6;
  // For example, 30 ms of CPU over a 60 s window gives 30 / 60000 × 100 = 0.05 %.
  const double cpuPercent = cpuMs / (wall * 1000.0) * 100.0;
  const double hwmMiB = static_cast<double>(hwmKiB) / 1024.0;
  std::printf("ticks                 %d (%.1f s)\n", ticks, wall);
  std::printf("CPU time              %.2f ms (%.3f ms per tick)\n", cpuMs, cpuMs / ticks);
  std::printf("CPU share             %.4f %% of a core (goal < %.2f %%) %s\n", cpuPercent,
              kCpuGoalPercent, cpuPercent < kCpuGoalPercent ? "met" : "MISSED");
  std::printf("peak resident memory  %.2f MiB (goal < %.0f MiB) %s; at the end %.2f MiB\n", hwmMiB,
              kRssGoalMiB, hwmMiB < kRssGoalMiB ? "met" : "MISSED",
              static_cast<double>(rssKiB) / 1024.0);
  // The status comes from waitpid after SIGTERM; only a normal exit with code 0 counts as clean.
  std::printf("service exit          %s\n",
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "clean on SIGTERM" : "NOT CLEAN");
  return 0;
}
