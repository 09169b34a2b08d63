// The running program and other processes: where this program lives, whether
// a program of a given name runs, and starting a program without waiting.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_types.h"
#include "platform/spawn.h"

namespace platform {

// Full path of the running program's file (UTF-8), and its folder without a
// trailing separator. Empty when it cannot be read.
std::string ExecutablePath();
std::string ExecutableDir();

// True when a process whose executable file name (without folder) is exactly
// `exeName` runs, letter case counting. The name is that of the process's
// program file, or, for processes whose file may not be inspected (another
// user's), the file name of its argv[0]. Kernel threads and zombies never
// match. Includes the calling process. On Windows the name is the process's
// executable file name as the process list gives it, letter case ignored as
// Windows ignores it in file names.
bool IsProcessRunning(std::string_view exeName);
// The same, counting only processes that run as `user` (on Windows: in the
// session `user` numbers).
bool IsProcessRunningAs(std::string_view exeName, AccountId user);

// Starts `path` with `args` (argv[1..]) as a detached process in a session of
// its own; does not wait for it. A `path` without a folder is looked up in
// PATH. False when the program could not be executed.
bool StartProcess(const std::string& path, const std::vector<std::string>& args = {});

// StartProcess, but the program takes `identity` before it runs, with its
// standard streams on /dev/null. `path` must be a full path. False when the
// identity could not be taken or the program could not be executed (always on
// Windows, where a program is started into a user's session by the session
// launch of user_session.h).
bool StartProcessAs(const std::string& path, const ProcessIdentity& identity);

ProcessId CurrentProcessId();

// Calls `visit` with the id of each process in the process table (of those
// that run as `user`, when given), in table order, until it answers true.
// True when `visit` did.
bool ForEachProcess(const std::function<bool(const std::string& pid)>& visit,
                    std::optional<AccountId> user = std::nullopt);
// The same with each process's folder in /proc open on `folderFd` (opened
// once, never through a link, its owner checked on that descriptor): what is
// read relative to it is that process's, even when its id is taken by another
// process meanwhile. Linux only: Windows has no process folders, and there
// this visits nothing and answers false.
bool ForEachProcessFolder(
    const std::function<bool(const std::string& pid, NativeFile folderFd)>& visit,
    std::optional<AccountId> user = std::nullopt);

}  // namespace platform
