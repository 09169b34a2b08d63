// The session launch on Windows: the client starts as the user of the
// console's session, on that user's desktop.
#include "service/session_launcher.h"

#include "platform/process.h"
#include "platform/user_session.h"

namespace svc {

bool LaunchInConsoleSession(const std::string& path) {
  return platform::StartInConsoleSession(path,
                                         SharedDriveVariables(platform::OwnEnvironment()));
}

bool IsClientRunningInActiveSession(const std::string& name) {
  // The process table costs little; the session is asked only when a client runs.
  if (!platform::IsProcessRunning(name)) return false;
  const auto session = platform::ActiveConsoleSession();
  return session && platform::IsProcessRunningAs(name, *session);
}

bool IsStartedAsService(const std::string&) { return false; }

}  // namespace svc
