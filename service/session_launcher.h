// Starting the client where its user sits, and telling the service's roles
// apart.
//
// The service runs as root, but the client must not: it is started as the
// user of the active graphical session on seat0 (as logind reports it), with
// that session's display and bus, so that nothing on the user's desktop runs
// with the service's rights.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_session.h"

namespace svc {

// Runs argv (argv[0] searched in PATH), puts its standard output into
// `output`, returns its exit status (-1 when it could not run).
using CommandRunner = std::function<int(const std::vector<std::string>& argv, std::string* output)>;

// The active graphical session of seat0, as logind describes it.
struct SeatSession {
  std::string id;
  uid_t uid = 0;
  std::string user;
  std::string type;     // "x11" or "wayland"
  std::string display;  // the X display logind knows, or empty
};

// Asks logind (through loginctl) for the active session of seat0; nothing
// when there is none, it is not a graphical user session, or logind cannot
// be asked.
std::optional<SeatSession> FindActiveSeatSession(const CommandRunner& run);

// Of the environments of processes of `session`'s user that have a display,
// the one the desktop session gives its programs: that of a process of the
// session itself; else one that is neither a remote login (SSH) nor on
// another display than logind's. Empty when there is none.
std::map<std::string, std::string> SessionEnvironmentAmong(
    const SeatSession& session, const std::vector<std::map<std::string, std::string>>& candidates);

// The environment of the client started in `session` for the user whose home
// and shell are given: the user's own variables, the session's runtime folder
// and bus, the display, language and input-method variables of
// `sessionProcessEnv` (see SessionEnvironmentAmong) with logind's display
// before its own, then the variables of `inherited` that point the client at
// the same drives as the service (DRIVESIM_*, ORLU_*, ORLUSSD_*). Empty when
// no display is known.
std::vector<std::string> ClientEnvironment(
    const SeatSession& session, const std::string& home, const std::string& shell,
    const std::map<std::string, std::string>& sessionProcessEnv,
    const std::map<std::string, std::string>& inherited);

// Starts `path` (no arguments) as the user of the active seat0 session, in a
// process session of its own, not waited for. False when there is no such
// session or the program could not be executed.
bool LaunchInConsoleSession(const std::string& path);
// The same with `run` for logind's answers (tests).
bool LaunchInConsoleSession(const std::string& path, const CommandRunner& run);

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
// `cgroupText` is the text of /proc/self/cgroup.
bool IsStartedAsService(const char* invocationId, const std::string& cgroupText,
                        const std::string& unitName);
bool IsStartedAsService(const std::string& unitName);

}  // namespace svc
