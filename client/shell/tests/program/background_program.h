// A program a test starts and leaves running while it drives it from outside
// (signals, the X server, the emulator), then waits for with a bounded wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace program_testing {

class BackgroundProgram {
 public:
  // Starts `argv` (argv[0] is a path) with the environment changed by
  // `envChanges`, its standard output and error appended to `logPath`. The
  // program is killed when the test thread ends, so none outlives a crash.
  BackgroundProgram(const std::vector<std::string>& argv,
                    const std::vector<std::string>& envChanges, const std::string& logPath);
  // Kills a program still running and reaps it.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // True while the program has not ended.
  bool Running();
  void Signal(int signal) const;
  // Waits up to `limit` for the end. Its exit code, 128 + N for an end by
  // signal N, or nothing while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace program_testing
