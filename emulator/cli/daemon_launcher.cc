/*
 * Starts the emulator daemon and waits for it. DaemonAnswers sends a ping. EnsureDaemon spawns
 * this executable when no ping answers, then polls every 10 ms for up to 10 seconds.
 * WaitForDaemonExit uses the same timing until the pid file is gone and no ping answers.
 */
#include "emulator/cli/daemon_launcher.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "emulator/cli/daemon_spawn.h"
#include "emulator/protocol/daemon_client.h"
#include "emulator/protocol/paths.h"
#include "platform/utf8_path.h"
#include "platform/process.h"

namespace drivesim {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStartPoll = std::chrono::milliseconds(10);

}  // namespace

bool DaemonAnswers() {
  Json::Value ping;
  ping["cmd"] = "ping";
  // A missing reply and a reply without "ok" true both count as no daemon.
  const auto reply = AskDaemon(ping, 2000);
  return reply && (*reply)["ok"].asBool();
}

bool WaitForDaemonExit() {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::error_code ec;
  while (std::chrono::steady_clock::now() < deadline) {
    // Both must hold: the pid file removed and no answer to a ping.
    if (!std::filesystem::exists(platform::PathFromUtf8(PidPath()), ec) && !DaemonAnswers()) return true;
    std::this_thread::sleep_for(kStartPoll);
  }
  return false;
}

bool EnsureDaemon(std::string* error) {
  if (DaemonAnswers()) return true;
  MakeEmulatorDir();
  const std::string self = platform::ExecutablePath();
  if (self.empty() || !SpawnDaemonProcess(self, LogPath())) {
    *error = "cannot start the daemon";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (DaemonAnswers()) return true;
    std::this_thread::sleep_for(kStartPoll);
  }
  *error = "the daemon did not answer; see " + LogPath();
  return false;
}

}  // namespace drivesim
