// Starting the client where its user sits, and telling the service's roles
// apart.
//
// The service runs as root, but the client must not: it is started as the
// user of the active graphical session on seat0 (as logind reports it), with
// that session's display and bus, so that nothing on the user's desktop runs
// with the service's rights. On Windows it is the user of the console's
// session, with that user's token and environment; the overloads that take a
// CommandRunner (logind's answers) are Linux's alone.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_types.h"

namespace platform {
class UserServiceManager;
}  // namespace platform

namespace svc {

// Runs argv (argv[0] searched in PATH), puts its standard output into
// `output`, returns its exit status (-1 when it could not run).
using CommandRunner = std::function<int(const std::vector<std::string>& argv, std::string* output)>;

// The active graphical session of seat0, as logind describes it.
struct SeatSession {
  std::string id;
  platform::AccountId uid = 0;
  std::string user;
  std::string type;     // "x11" or "wayland"
  std::string display;  // the X display logind knows, or empty
};

// Asks logind (through loginctl) for the active session of seat0; nothing
// when there is none, it is not a graphical user session, or logind cannot
// be asked.
std::optional<SeatSession> FindActiveSeatSession(const CommandRunner& run);

// Offers environments to `visit` one at a time until it answers true.
using EnvironmentSource = std::function<void(
    const std::function<bool(const std::map<std::string, std::string>& env)>& visit)>;

// Of the environments `source` offers (those of the processes of `session`'s
// user), the one the desktop session gives its programs: that of a process of
// the session itself, the first one found ending the search; else the first
// one with a display that is neither a remote login (SSH) nor on another
// display than logind's. Empty when there is none.
std::map<std::string, std::string> SessionEnvironmentFrom(const SeatSession& session,
                                                          const EnvironmentSource& source);

// The environment of the client started in `session` for the user whose home
// and shell are given: the user's own variables, the session's runtime folder
// and bus, the display, language and input-method variables of
// `sessionProcessEnv` (see SessionEnvironmentFrom) with logind's display
// before its own, then the variables of `inherited` that point the client at
// the same drives as the service (DRIVESIM_*, ORLU_*, ORLUSSD_*). Empty when
// no display is known.
std::vector<std::string> ClientEnvironment(
    const SeatSession& session, const std::string& home, const std::string& shell,
    const std::map<std::string, std::string>& sessionProcessEnv,
    const std::map<std::string, std::string>& inherited);

// Of the service's own variables, those that point the client at the same
// drives as the service (DRIVESIM_*, ORLU_*, ORLUSSD_*), as "NAME=value".
std::vector<std::string> SharedDriveVariables(const std::map<std::string, std::string>& inherited);

// Starts `path` (no arguments) as the user of the active seat0 session, not
// waited for: as a transient service of the user's own service manager where
// one runs, so that the client is part of the user's login session; else
// directly, in a process session of its own with its standard streams on
// /dev/null. Either way it gets no descriptor of the service's and only the
// environment ClientEnvironment makes. False when there is no such session or
// the program could not be executed.
bool LaunchInConsoleSession(const std::string& path);
// The same with `run` for logind's answers and `userManager` for the user's
// service manager (tests).
bool LaunchInConsoleSession(const std::string& path, const CommandRunner& run,
                            const platform::UserServiceManager& userManager);

// Starts `path` as the user who runs the service (the foreground mode).
bool LaunchAsCurrentUser(const std::string& path);

// Whether a process whose program file is named `name` runs, letter case
// counting.
bool IsClientRunning(const std::string& name);
// The same, counting only processes of the user of the active seat0 session
// (a client of a user switched away from, or of anyone else, does not count).
bool IsClientRunningInActiveSession(const std::string& name, const CommandRunner& run);
bool IsClientRunningInActiveSession(const std::string& name);

// Whether this process was started by systemd for the service's own unit:
// systemd gave it an invocation id and put it into the unit's control group.
// `cgroupText` is the text of /proc/self/cgroup. Always false on Windows,
// whose service manager says so to the service's dispatcher instead.
bool IsStartedAsService(const char* invocationId, const std::string& cgroupText,
                        const std::string& unitName);
bool IsStartedAsService(const std::string& unitName);

}  // namespace svc
