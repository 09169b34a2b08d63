/*
 * Starts programs on Linux with posix_spawn, either run to their end with standard output and
 * error read from two pipes, or in the background with both streams appended to a log file and the
 * pid kept in handle_. A background child is reaped by WaitFor, which polls without blocking until
 * a deadline, or by Kill and the destructor, which send SIGKILL and then wait. Each of these sets
 * handle_ to -1 afterwards, so later calls do nothing. SetEnvironment changes environ, and every
 * spawn here passes environ on.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "emulator/testing/test_process.h"

// Declared here because POSIX does not require a header to declare it; passing it to posix_spawn
// gives children the current environment, including SetEnvironment's changes.
extern char** environ;

namespace drivesim::testing {

namespace {

// The pointers point into `program` and `args`, so both must outlive the spawn; the trailing
// nullptr ends the list as exec expects.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Gives an empty string for exit status 0 (a clean end); for example, exit 3 gives "exited with
// status 3".
std::string DescribeEnd(int status) {
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  return {};
}

}  // namespace

CommandResult RunCapturing(const std::string& program, const std::vector<std::string>& args) {
  CommandResult result;
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps the child from holding the read ends or stray write ends; adddup2 onto 1 and 2
  // clears that flag on the copies the child keeps.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  // argv points into `name`: it must outlive the spawn.
  const std::string name = std::filesystem::path(program).filename().string();
  std::vector<char*> argv = Argv(name, args);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned == 0) {
    // Both pipes are polled together, so a child that fills one pipe while the parent waits on the
    // other cannot stall them both; a stream set to fd -1 is ignored by poll.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) {
          sinks[i]->append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          fds[i].fd = -1;
          --open_streams;
        }
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal end maps like a shell does: SIGKILL (9) gives 137. When the spawn failed, exit_code
    // stays -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  return result;
}

std::unique_ptr<BackgroundProcess> BackgroundProcess::Start(const std::string& program,
                                                            const std::vector<std::string>& args,
                                                            const std::string& log_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  // stderr becomes a copy of the log descriptor opened just above, so both streams append to the
  // same file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // argv points into `name`: it must outlive the spawn.
  const std::string name = std::filesystem::path(program).filename().string();
  std::vector<char*> argv = Argv(name, args);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number rather than setting errno.
  if (spawned != 0) return nullptr;
  std::unique_ptr<BackgroundProcess> process(new BackgroundProcess);
  process->handle_ = pid;
  return process;
}

BackgroundProcess::~BackgroundProcess() {
  if (handle_ > 0) Kill();
}

bool BackgroundProcess::WaitFor(std::chrono::milliseconds limit, std::string* fault) {
  if (handle_ <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs, so this checks every 5 ms until the
  // deadline.
  while (::waitpid(static_cast<pid_t>(handle_), &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  handle_ = -1;
  *fault = DescribeEnd(status);
  return true;
}

void BackgroundProcess::Kill() {
  if (handle_ <= 0) return;
  ::kill(static_cast<pid_t>(handle_), SIGKILL);
  ::waitpid(static_cast<pid_t>(handle_), nullptr, 0);
  handle_ = -1;
}

std::string MakePrivateTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place, so the returned pattern is the created folder's path.
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

std::string ProgramPath(const std::string& dir, const std::string& name) {
  return dir + "/" + name;
}

std::string LibraryFilePath(const std::string& dir, const std::string& name) {
  // For example, ("out", "x") gives "out/libx.so".
  return dir + "/lib" + name + ".so";
}

}  // namespace drivesim::testing
