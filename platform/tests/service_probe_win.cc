// A service for the service-manager test: reports its start, runs until the
// manager asks it to stop, reports the stop, and notes each step in a file
// beside itself (a service does not get the test's environment).
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/service_control.h"
#include "platform/service_signals.h"
#include "platform/win/windows_api.h"

namespace {

std::filesystem::path OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

void Note(const std::string& line) {
  std::ofstream(OwnFolder() / "service_probe.log", std::ios::app) << line << "\n";
}

}  // namespace

int main() {
  const bool ran = platform::RunAsService("ORLUServiceProbe", false, [] {
    std::atomic<bool> stop{false};
    platform::ListenForServiceControl([&stop](platform::ServiceControl control) {
      Note(control == platform::ServiceControl::kStop ? "stop" : "interrogate");
      if (control == platform::ServiceControl::kStop) stop.store(true);
    });
    platform::NotifyServiceManager("STATUS=Starting (step 1)\nEXTEND_TIMEOUT_USEC=3000000");
    Note(platform::NotifyServiceManager("READY=1\nSTATUS=Watching for drives") ? "running"
                                                                                 : "no report");
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::NotifyServiceManager("STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=3000000");
    // Noted first: once the manager has the stop, the test reads the notes.
    Note("stopped");
    platform::NotifyServiceManager("STATUS=Stopped");
  });
  if (!ran) Note("not started by the manager");
  return ran ? 0 : 1;
}
