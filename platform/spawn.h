// Starting programs: the one place where this system forks and executes.
//
// A child gets no descriptor of this process but its standard streams (and
// what the options put there): whatever this process opened, a root service
// among them, stays its own.
//
// Every child starts with an empty signal mask and every signal at its
// default action, whatever this process blocks or ignores: the client keeps
// its session signals blocked for a listener thread and ignores SIGPIPE, and
// a browser, a dialog or an administrator's prompt started from it must still
// end on Ctrl-C or at the end of the session.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Who a started program runs as, where, and with what environment
// ("NAME=value" entries; nothing of this process's is passed on).
struct ProcessIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string workDir;  // "/" when it cannot be entered
  std::vector<std::string> environment;
};

struct SpawnOptions {
  // Run as this identity; null: as this process, with its environment.
  const ProcessIdentity* identity = nullptr;
  // The child's standard output goes to this descriptor; -1 keeps ours.
  int stdoutFd = -1;
  // The child's standard error goes to /dev/null.
  bool discardStderr = false;
  // The child's standard input, output and error are all /dev/null: none of
  // this process's streams (a service's journal stream) reaches it.
  bool nullStdio = false;
};

// The executable file `name` names: itself when it holds a '/', else the first
// executable of that name in PATH. Empty when there is none.
std::string FindProgram(const std::string& name);

// Starts argv (argv[0] looked up in PATH when it has no '/') as a child of
// this process. Its pid, or -1 when it could not be executed. The caller
// waits for it (WaitForChild) or hands it to ReapInBackground.
pid_t SpawnChild(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Starts argv in a process session of its own, adopted by init, so that it is
// never this process's child. False when it could not be executed.
bool SpawnDetached(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The exit status of a child of SpawnChild; -1 when it did not exit normally.
int WaitForChild(pid_t pid);

// A thread of its own waits for the child, so that it never stays a zombie
// and nobody else has to wait.
void ReapInBackground(pid_t pid);

// Runs argv with its standard error discarded and puts its standard output
// into `output` (may be null). Its exit status, or -1 when it could not run
// or did not exit normally.
int RunForOutput(const std::vector<std::string>& argv, std::string* output);

}  // namespace platform
