/*
 * Reads logind's answers through loginctl to find the active graphical user session of seat0,
 * picks the environment one of that user's processes has, and builds the client's environment from
 * both. FindActiveSeatSession parses each command's key=value lines with Properties and checks the
 * id, uid, class, type and state. SessionEnvironmentFrom and ClientEnvironment take the session it
 * returns. The remaining functions wrap process helpers or check an invocation id against
 * control-group text.
 */
#include "service/session_launcher.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/process.h"

namespace svc {
namespace {

// Each line is split at its first '=', so "A=b=c" gives key A and value "b=c"; lines without '='
// are skipped and a repeated key keeps its last value.
std::map<std::string, std::string> Properties(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// A session id goes on loginctl's command line: never one that reads as an
// option.
bool IsSessionId(const std::string& id) {
  // Takes 1 to 64 characters, a letter or digit first, then letters, digits, '-' or '_'; "c2"
  // passes, "-h" and "" fail.
  if (id.empty() || id.size() > 64 || !std::isalnum(static_cast<unsigned char>(id[0])))
    return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

bool ParseUid(const std::string& text, platform::AccountId& uid) {
  // Only 1 to 10 decimal digits are taken; "1000" gives 1000, while "", "-1" or "10a" return false
  // and leave uid unchanged.
  if (text.empty() || text.size() > 10) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  uid = static_cast<platform::AccountId>(value);
  return true;
}

}  // namespace

std::optional<SeatSession> FindActiveSeatSession(const CommandRunner& run) {
  std::string seatText;
  if (run({"loginctl", "show-seat", "seat0", "--property=ActiveSession"}, &seatText) != 0)
    return std::nullopt;
  // A missing ActiveSession key reads as the empty string, which IsSessionId rejects.
  const std::string id = Properties(seatText)["ActiveSession"];
  if (!IsSessionId(id)) return std::nullopt;
  std::string sessionText;
  if (run({"loginctl", "show-session", id, "--property=Name", "--property=User", "--property=Type",
           "--property=Display", "--property=Class", "--property=State"},
          &sessionText) != 0)
    return std::nullopt;
  auto values = Properties(sessionText);
  SeatSession session;
  session.id = id;
  session.user = values["Name"];
  session.type = values["Type"];
  session.display = values["Display"];
  if (!ParseUid(values["User"], session.uid) || session.user.empty()) return std::nullopt;
  // The greeter's session and text consoles have no desktop of a user.
  if (values["Class"] != "user") return std::nullopt;
  if (session.type != "x11" && session.type != "wayland") return std::nullopt;
  // State is checked only when loginctl reported it; a missing State does not reject the session.
  if (values.contains("State") && values["State"] != "active") return std::nullopt;
  return session;
}

std::map<std::string, std::string> SessionEnvironmentFrom(const SeatSession& session,
                                                          const EnvironmentSource& source) {
  auto value = [](const std::map<std::string, std::string>& env, const char* key) {
    const auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
  };
  std::map<std::string, std::string> own;
  std::map<std::string, std::string> local;
  source([&](const std::map<std::string, std::string>& env) {
    // Returning true ends the source's walk; a process with neither display variable is passed
    // over.
    if (value(env, "DISPLAY").empty() && value(env, "WAYLAND_DISPLAY").empty()) return false;
    if (value(env, "XDG_SESSION_ID") == session.id) {
      own = env;
      return true;
    }
    // Not a remote login's forwarded display, nor another display than logind's.
    if (local.empty() && !env.contains("SSH_CONNECTION") && !env.contains("SSH_CLIENT") &&
        (session.display.empty() || value(env, "DISPLAY") == session.display))
      local = env;
    return false;
  });
  // A process of the session itself wins over the first local one; with session.display ":0", a
  // process with DISPLAY ":1" is never kept as local, while an empty session.display lets any
  // non-SSH display through.
  return own.empty() ? local : own;
}

std::vector<std::string> ClientEnvironment(
    const SeatSession& session, const std::string& home, const std::string& shell,
    const std::map<std::string, std::string>& sessionProcessEnv,
    const std::map<std::string, std::string>& inherited) {
  std::map<std::string, std::string> env;
  // For uid 1000 this is "/run/user/1000", and the default bus becomes
  // "unix:path=/run/user/1000/bus" unless the session's process gives its own.
  const std::string runtimeDir = "/run/user/" + std::to_string(session.uid);
  env["HOME"] = home;
  env["USER"] = session.user;
  env["LOGNAME"] = session.user;
  env["SHELL"] = shell.empty() ? "/bin/sh" : shell;
  env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  env["XDG_RUNTIME_DIR"] = runtimeDir;
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + runtimeDir + "/bus";
  env["XDG_SESSION_ID"] = session.id;
  env["XDG_SESSION_TYPE"] = session.type;
  env["XDG_SEAT"] = "seat0";
  static const char* const kFromSession[] = {"DISPLAY",
                                             "WAYLAND_DISPLAY",
                                             "XAUTHORITY",
                                             "DBUS_SESSION_BUS_ADDRESS",
                                             "XDG_CURRENT_DESKTOP",
                                             "XDG_DATA_DIRS",
                                             "LANG",
                                             "LANGUAGE",
                                             // the input method, for typing names and hints
                                             "XMODIFIERS",
                                             "GTK_IM_MODULE",
                                             "QT_IM_MODULE",
                                             "SDL_IM_MODULE"};
  // Each listed key overwrites the defaults above only when the process has a non-empty value for
  // it.
  for (const char* key : kFromSession) {
    auto it = sessionProcessEnv.find(key);
    if (it != sessionProcessEnv.end() && !it->second.empty()) env[key] = it->second;
  }
  for (const auto& [key, value] : sessionProcessEnv)
    if (key.starts_with("LC_") && !value.empty()) env[key] = value;
  // logind's display is the seat's own; it goes before any process's.
  if (!session.display.empty()) env["DISPLAY"] = session.display;
  // Checked after every source of a display, so an empty result means neither logind nor the
  // chosen process named one.
  if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY")) return {};
  // Drive variables go last; none of their prefixes matches a key set above. The map keeps keys
  // sorted, so the output lines come out in key order.
  for (const std::string& entry : SharedDriveVariables(inherited)) {
    const auto eq = entry.find('=');
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  std::vector<std::string> out;
  for (const auto& [key, value] : env) out.push_back(key + "=" + value);
  return out;
}

std::vector<std::string> SharedDriveVariables(const std::map<std::string, std::string>& inherited) {
  std::vector<std::string> out;
  for (const auto& [key, value] : inherited) {
    if (key.starts_with("DRIVESIM_") || key.starts_with("ORLU_") || key.starts_with("ORLUSSD_"))
      out.push_back(key + "=" + value);
  }
  return out;
}

bool LaunchAsCurrentUser(const std::string& path) { return platform::StartProcess(path); }

bool IsClientRunning(const std::string& name) { return platform::IsProcessRunning(name); }

bool IsStartedAsService(const char* invocationId, const std::string& cgroupText,
                        const std::string& unitName) {
  // A null or empty invocation id returns false before the control-group text is read.
  if (invocationId == nullptr || *invocationId == '\0') return false;
  std::istringstream lines(cgroupText);
  for (std::string line; std::getline(lines, line);) {
    // "hierarchy:controllers:path"; the unit is the path's last component.
    const auto colon = line.find(':', line.find(':') + 1);
    // A line with fewer than two colons has no path and is skipped; with no colon at all, npos + 1
    // wraps to 0 and the second search also finds none.
    if (colon == std::string::npos) continue;
    const std::string cgroupPath = line.substr(colon + 1);
    const auto slash = cgroupPath.rfind('/');
    // For "0::/system.slice/x.service" the last component is "x.service", which must equal
    // unitName exactly; a path without '/' never matches.
    if (slash != std::string::npos && cgroupPath.substr(slash + 1) == unitName) return true;
  }
  return false;
}

}  // namespace svc
