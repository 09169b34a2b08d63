#include "platform/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {
namespace {}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  const char* pathEnv = std::getenv("PATH");
  const std::string path = pathEnv && *pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry (the current folder) is never searched.
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

namespace {

// What the child needs, made before the fork.
struct ChildPlan {
  std::string program;
  std::vector<std::string> argvStrings;
  std::vector<std::string> envStrings;
  std::vector<char*> argv;
  std::vector<char*> envp;
  const ProcessIdentity* identity = nullptr;
  int stdoutFd = -1;
  bool discardStderr = false;
  bool nullStdio = false;
  int devNull = -1;
  int maxFd = 0;

  bool Prepare(const std::vector<std::string>& args, const SpawnOptions& options) {
    if (args.empty()) return false;
    identity = options.identity;
    // A program that takes another identity gets no PATH search of ours.
    if (identity && args[0].find('/') == std::string::npos) return false;
    // Looked up before the fork: the child may make async-signal-safe calls only.
    program = FindProgram(args[0]);
    if (program.empty()) return false;
    argvStrings = args;
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (identity) {
      envStrings = identity->environment;
      for (auto& e : envStrings) envp.push_back(e.data());
      envp.push_back(nullptr);
    }
    stdoutFd = static_cast<int>(options.stdoutFd);
    discardStderr = options.discardStderr;
    nullStdio = options.nullStdio;
    if (discardStderr || nullStdio) {
      devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      if (devNull < 0) return false;
    }
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    maxFd = openMax > 0 && openMax < 1 << 20 ? static_cast<int>(openMax) : 1 << 20;
    return true;
  }
  ~ChildPlan() {
    if (devNull >= 0) ::close(devNull);
  }
};

// In the child: what this process blocked or ignored is not the program's.
// Dispositions first, so that nothing pending runs one of our handlers here.
void ResetSignals() {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    ::sigaction(signal, &defaultAction, nullptr);  // fails harmlessly for reserved ones
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void ReportAndExit(int errorFd) {
  const int error = errno;
  (void)!::write(errorFd, &error, sizeof error);
  ::_exit(127);
}

// In the child: every descriptor above `last` is closed by the exec, those
// this process opened without close-on-exec too. Marked rather than closed, so
// that the error pipe still reports a failed exec.
void CloseOnExecAbove(int last, int maxFd) {
  if (::close_range(static_cast<unsigned>(last) + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = last + 1; fd < maxFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the child, after the fork: only async-signal-safe calls.
[[noreturn]] void ExecChild(const ChildPlan& plan, int errorFd) {
  if (plan.identity) {
    const ProcessIdentity& id = *plan.identity;
    if (::setgroups(id.groups.size(), id.groups.data()) != 0 || ::setgid(id.gid) != 0 ||
        ::setuid(id.uid) != 0)
      ReportAndExit(errorFd);
    if (::chdir(id.workDir.c_str()) != 0) (void)!::chdir("/");
  }
  if (plan.nullStdio) {
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      if (::dup2(plan.devNull, stream) < 0) ReportAndExit(errorFd);
  }
  if (plan.stdoutFd >= 0 && ::dup2(plan.stdoutFd, STDOUT_FILENO) < 0) ReportAndExit(errorFd);
  if (plan.discardStderr && ::dup2(plan.devNull, STDERR_FILENO) < 0) ReportAndExit(errorFd);
  CloseOnExecAbove(STDERR_FILENO, plan.maxFd);
  ::execve(plan.program.c_str(), plan.argv.data(), plan.identity ? plan.envp.data() : environ);
  ReportAndExit(errorFd);
}

// Reads the child's report: true when the pipe closed empty (exec worked).
bool ExecSucceeded(int errorReadFd) {
  int error = 0;
  ssize_t n;
  while ((n = ::read(errorReadFd, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(errorReadFd);
  return n == 0;
}

// Forks; the child runs `body` with the write end of the error pipe.
template <typename Body>
pid_t ForkWithErrorPipe(int (&errorPipe)[2], Body body) {
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(errorPipe[0]);
    ResetSignals();
    body(errorPipe[1]);
    ::_exit(127);
  }
  ::close(errorPipe[1]);
  if (child < 0) ::close(errorPipe[0]);
  return child;
}

void WaitQuietly(pid_t pid, int* status) {
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ProcessId SpawnChild(const std::vector<std::string>& argv, const SpawnOptions& options) {
  ChildPlan plan;
  if (!plan.Prepare(argv, options)) return kNoProcess;
  int errorPipe[2];
  const pid_t child =
      ForkWithErrorPipe(errorPipe, [&plan](int errorFd) { ExecChild(plan, errorFd); });
  if (child < 0) return kNoProcess;
  if (!ExecSucceeded(errorPipe[0])) {
    int status = 0;
    WaitQuietly(child, &status);
    return kNoProcess;
  }
  return child;
}

bool SpawnDetached(const std::vector<std::string>& argv, const SpawnOptions& options) {
  ChildPlan plan;
  if (!plan.Prepare(argv, options)) return false;
  int errorPipe[2];
  // The middle process starts the session and ends at once, so that init
  // adopts the program.
  const pid_t middle = ForkWithErrorPipe(errorPipe, [&plan](int errorFd) {
    ::setsid();
    const pid_t program = ::fork();
    if (program == 0) ExecChild(plan, errorFd);
    if (program < 0) ReportAndExit(errorFd);
    ::_exit(0);
  });
  if (middle < 0) return false;
  int status = 0;
  WaitQuietly(middle, &status);
  return ExecSucceeded(errorPipe[0]);
}

int WaitForChild(ProcessId pid) {
  int status = 0;
  if (pid <= 0) return -1;
  while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ReapInBackground(ProcessId pid) {
  if (pid <= 0) return;
  std::thread([pid] { WaitForChild(pid); }).detach();
}

int RunForOutput(const std::vector<std::string>& argv, std::string* output) {
  int outPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  const ProcessId child = SpawnChild(argv, {.stdoutFd = outPipe[1], .discardStderr = true});
  ::close(outPipe[1]);
  if (child == kNoProcess) {
    ::close(outPipe[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output) output->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(outPipe[0]);
  return WaitForChild(child);
}

}  // namespace platform
