/*
 * Runs the daemon for the emulator folder. RunDaemon takes the folder lock, loads the saved World,
 * installs the stop signals, opens the endpoint and writes the pid file, in that order.
 * Daemon::Run then serves one caller at a time through RequestServer and ticks it between callers.
 * The loop ends on SIGTERM or SIGINT, a stop request or an endpoint breakdown, each followed by
 * cleanup. When the address stops being this daemon's it returns at once instead.
 */
#include "emulator/daemon/daemon_server.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "emulator/daemon/daemon_endpoint.h"
#include "emulator/daemon/folder_lock.h"
#include "emulator/daemon/request_server.h"
#include "emulator/daemon/state_file.h"
#include "emulator/protocol/daemon_client.h"
#include "emulator/protocol/json_line.h"
#include "emulator/protocol/paths.h"
#include "platform/utf8_path.h"
#include "platform/letter_map.h"
#include "platform/process.h"

namespace drivesim {

namespace {

constexpr int kIdleCheckMs = 1000;

volatile std::sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int) { g_stop_signal = 1; }

// Wall-clock milliseconds, matching the wall-clock times kept on each Drive.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(20);
constexpr int kPingTimeoutMs = 500;

bool AnotherDaemonAnswers() {
  Json::Value ping;
  ping["cmd"] = "ping";
  return AskDaemon(ping, kPingTimeoutMs).has_value();
}

// The serving side of the daemon: takes one caller at a time and hands its
// request line to the server.
class Daemon {
 public:
  Daemon(World world, std::string state_path)
      : server_(std::move(world), std::move(state_path), platform::LetterMapDir()) {}

  int Run(DaemonEndpoint& endpoint) {
    server_.Start(NowMs());
    const auto serve = [this](const std::string& line) { return server_.Serve(line, NowMs()); };
    // The signal handler only sets a flag; the loop wakes at least every kIdleCheckMs to notice
    // it.
    while (!g_stop_signal && !server_.StopRequested()) {
      if (!endpoint.ServeNext(PollTimeoutMs(), serve)) break;
      server_.Tick(NowMs());
      // Returns without Stop, Close or removing the pid file, leaving the address and pid file
      // untouched.
      if (!endpoint.StillOurs()) return 0;
    }
    server_.Stop();
    endpoint.Close();
    std::error_code ec;
    std::filesystem::remove(platform::PathFromUtf8(PidPath()), ec);
    return 0;
  }

 private:
  int PollTimeoutMs() const {
    const std::int64_t next = server_.NextReturnMs();
    // 0 means nothing is due; otherwise the wait runs until the next return, e.g. 250 ms when it
    // is due 250 ms from now, 0 when overdue, never above 1000 ms.
    if (next == 0) return kIdleCheckMs;
    return static_cast<int>(std::clamp<std::int64_t>(next - NowMs(), 0, kIdleCheckMs));
  }

  RequestServer server_;
};

}  // namespace

int RunDaemon() {
  const std::string dir = platform::DriveSimDir();
  MakeEmulatorDir();

  // One daemon per folder: a second one leaves once the first answers. A
  // daemon that was just asked to stop holds the lock a moment after it stopped
  // answering, so the lock is tried again for a while before giving up.
  FolderLock lock(LockPath());
  const auto give_up = std::chrono::steady_clock::now() + kLockWait;
  while (!lock.TryLock()) {
    // When the lock file itself cannot be opened, retrying is pointless.
    if (!lock.Opened() || AnotherDaemonAnswers() || std::chrono::steady_clock::now() >= give_up) {
      std::fprintf(stderr, "drivesim daemon: another daemon serves %s\n", dir.c_str());
      return 0;
    }
    std::this_thread::sleep_for(kLockRetry);
  }

  std::optional<World> world = LoadWorld(StatePath());
  if (!world) {
    // Starting empty would overwrite every drive the file holds.
    std::error_code ec;
    // Only a missing state file starts an empty world.
    if (std::filesystem::exists(platform::PathFromUtf8(StatePath()), ec)) {
      std::fprintf(stderr,
                   "drivesim daemon: cannot read %s; move it away to start with no drives\n",
                   StatePath().c_str());
      return 1;
    }
    world.emplace();
  }

  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
#ifdef SIGPIPE
  // Writing to a caller that hung up then fails with an error instead of ending the daemon.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  std::string error;
  const std::unique_ptr<DaemonEndpoint> endpoint = DaemonEndpoint::Listen(&error);
  if (!endpoint) {
    std::fprintf(stderr, "drivesim daemon: %s\n", error.c_str());
    return 1;
  }
  {
    // Written to a temporary file and renamed so a reader never sees a half-written pid.
    const std::string temp = PidPath() + ".tmp";
    {
      std::ofstream pid_file(platform::PathFromUtf8(temp), std::ios::trunc);
      pid_file << platform::CurrentProcessId() << "\n";
    }
    std::error_code ec;
    std::filesystem::rename(platform::PathFromUtf8(temp), platform::PathFromUtf8(PidPath()), ec);
  }
  Daemon daemon(std::move(*world), StatePath());
  return daemon.Run(*endpoint);
}

}  // namespace drivesim
