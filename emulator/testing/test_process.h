// The processes and environment the emulator's test fixture deals in, one
// file per system: programs started with their output captured or logged,
// waited for with a limit, and the variables the programs inherit.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drivesim::testing {

struct CommandResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `program args...` to its end with its standard output and error
// captured; exit_code -1 when it could not run.
CommandResult RunCapturing(const std::string& program, const std::vector<std::string>& args);

// A program started in the background, stdin empty, output and error
// appended to a log file.
class BackgroundProcess {
 public:
  // nullptr when it could not be started.
  static std::unique_ptr<BackgroundProcess> Start(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  const std::string& log_path);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Waits at most `limit` for its end; false when it still runs. `fault` then
  // or afterwards says how an unclean end ended (empty for exit status 0).
  bool WaitFor(std::chrono::milliseconds limit, std::string* fault);
  // Ends it as a crash would, and waits for it.
  void Kill();

 private:
  BackgroundProcess() = default;
  std::intptr_t handle_ = -1;  // a pid on Linux, a process HANDLE on Windows
};

// A new folder of the test's own in the temporary folder; empty on failure.
std::string MakePrivateTempDir(const std::string& prefix);

// Sets the variable for this process and the programs it starts afterwards;
// nullopt removes it.
void SetEnvironment(const char* name, const std::optional<std::string>& value);

// The build's programs and the emulated library, with the system's suffixes.
std::string ProgramPath(const std::string& dir, const std::string& name);
std::string LibraryFilePath(const std::string& dir, const std::string& name);

}  // namespace drivesim::testing
