// The running program and other processes: where this program lives, whether
// a program of a given name runs, and starting a program without waiting.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spawn.h"

namespace platform {

// Full path of the running program's file (from /proc/self/exe), and its
// folder without a trailing separator. Empty when it cannot be read.
std::string ExecutablePath();
std::string ExecutableDir();

// True when a process whose executable file name (without folder) is exactly
// `exeName` runs, letter case counting. The name is that of the process's
// program file, or, for processes whose file may not be inspected (another
// user's), the file name of its argv[0]. Kernel threads and zombies never
// match. Includes the calling process.
bool IsProcessRunning(std::string_view exeName);
// The same, counting only processes that run as `user`.
bool IsProcessRunningAs(std::string_view exeName, uid_t user);

// Starts `path` with `args` (argv[1..]) as a detached process in a session of
// its own; does not wait for it. A `path` without '/' is looked up in PATH.
// False when the program could not be executed.
bool StartProcess(const std::string& path, const std::vector<std::string>& args = {});

// StartProcess, but the program takes `identity` before it runs, with its
// standard streams on /dev/null. `path` must be a full path. False when the identity could not be taken or the program
// could not be executed.
bool StartProcessAs(const std::string& path, const ProcessIdentity& identity);

int CurrentProcessId();

// Calls `visit` with the id of each process in the process table (of those
// that run as `user`, when given), in table order, until it answers true.
// True when `visit` did.
bool ForEachProcess(const std::function<bool(const std::string& pid)>& visit,
                    std::optional<uid_t> user = std::nullopt);
// The same with each process's folder in /proc open on `folderFd` (opened
// once, never through a link, its owner checked on that descriptor): what is
// read relative to it is that process's, even when its id is taken by another
// process meanwhile.
bool ForEachProcessFolder(const std::function<bool(const std::string& pid, int folderFd)>& visit,
                          std::optional<uid_t> user = std::nullopt);

}  // namespace platform
