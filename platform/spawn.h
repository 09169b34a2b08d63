// Starting programs: the one place where this system starts other programs.
//
// A child gets no open file of this process but its standard streams (and
// what the options put there): whatever this process opened, a root service
// among them, stays its own.
//
// On Linux every child starts with an empty signal mask and every signal at
// its default action, whatever this process blocks or ignores: the client
// keeps its session signals blocked for a listener thread and ignores
// SIGPIPE, and a browser, a dialog or an administrator's prompt started from
// it must still end on Ctrl-C or at the end of the session.
//
// On Windows a child of SpawnChild belongs to a job object of this process
// that ends it when this process ends; a detached program does not. Its
// command line is quoted so that the program's C runtime splits it back into
// the same argv.
#pragma once

#include <string>
#include <vector>

#include "platform/os_types.h"

namespace platform {

// Who a started program runs as, where, and with what environment
// ("NAME=value" entries; nothing of this process's is passed on).
// Linux only: on Windows a program runs as a user through the session launch
// of user_session.h, and a spawn with an identity fails.
struct ProcessIdentity {
  AccountId uid = 0;
  GroupId gid = 0;
  std::vector<GroupId> groups;
  std::string workDir;  // "/" when it cannot be entered
  std::vector<std::string> environment;
};

struct SpawnOptions {
  // Run as this identity; null: as this process, with its environment.
  const ProcessIdentity* identity = nullptr;
  // The child's standard output goes to this open file; kNoFile keeps ours.
  NativeFile stdoutFd = kNoFile;
  // The child's standard error goes to the null device.
  bool discardStderr = false;
  // The child's standard input, output and error are all the null device:
  // none of this process's streams (a service's journal stream) reaches it.
  bool nullStdio = false;
};

// The executable file `name` names: itself when it names a folder (holds a
// '/', or on Windows a '\\' or a drive), else the first executable of that
// name in PATH (on Windows also with ".exe" added). An empty entry of PATH
// (the current folder) is never searched. Empty when there is none.
std::string FindProgram(const std::string& name);

// Starts argv as a child of this process. Without an identity, argv[0] is
// found as FindProgram finds it. With one, argv[0] must name its folder: a
// bare name is refused (-1) and never looked up, since the PATH searched
// would be this process's, not the identity's. Its process id, or kNoProcess
// when it could not be executed. The caller waits for it (WaitForChild) or
// hands it to ReapInBackground.
ProcessId SpawnChild(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Starts argv as SpawnChild finds it, in a process session of its own and
// adopted by init (on Windows: outside this process's job, in a new process
// group), so that it is never this process's child. False when it could not
// be executed.
bool SpawnDetached(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The exit status of a child of SpawnChild; -1 when it did not exit normally
// (on Linux: a signal ended it).
int WaitForChild(ProcessId pid);

// A thread of its own waits for the child, so that it never stays a zombie
// and nobody else has to wait.
void ReapInBackground(ProcessId pid);

// Runs argv (found as SpawnChild finds it) with its standard error discarded
// and puts its standard output, read through a pipe, into `output` (may be
// null). Its exit status, or -1 when it could not run
// or did not exit normally.
int RunForOutput(const std::vector<std::string>& argv, std::string* output);

}  // namespace platform
