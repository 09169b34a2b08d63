/*
 * Forks and execs a program with its output appended to a log, then tracks it by pid until a reap
 * records how it ended. Reap is the one place that calls waitpid, and Running, WaitForExit and the
 * destructor all go through it. Once exitCode_ is set, neither Signal nor the destructor sends a
 * kill, since a reaped pid may already belong to another process.
 */
#include "background_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "toolkit/testing/x_server.h"

namespace program_testing {

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& envChanges,
                                     const std::string& logPath) {
  // Everything the child needs is made before the fork: between fork and exec
  // only async-signal-safe calls run.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = toolkit::testing::ChangedEnvironment(envChanges);
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // Without the log nothing is forked and pid_ stays -1, so started() is false.
  if (log < 0) return;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no death signal would ever come,
    // so the child ends at once.
    if (::getppid() != parent) ::_exit(127);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execve(argp[0], argp.data(), envp.data());
    const char failed[] = "cannot start the program\n";
    // The write's result is ignored: the child exits 127 either way.
    [[maybe_unused]] const ssize_t written = ::write(2, failed, sizeof failed - 1);
    ::_exit(127);
  }
  ::close(log);
  pid_ = pid;
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ <= 0 || exitCode_) return;
  ::kill(pid_, SIGKILL);
  Reap(/*block=*/true);
}

bool BackgroundProgram::Reap(bool block) {
  if (exitCode_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  // An end by signal 9 gives 128 + 9 = 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool BackgroundProgram::Running() { return pid_ > 0 && !Reap(/*block=*/false); }

void BackgroundProgram::Signal(int signal) const {
  if (pid_ > 0 && !exitCode_) ::kill(pid_, signal);
}

std::optional<int> BackgroundProgram::WaitForExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Reap(/*block=*/false)) {
    // With pid_ at -1, Reap always returns false, so without this check the loop would spin until
    // the deadline.
    if (pid_ <= 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exitCode_;
}

}  // namespace program_testing
