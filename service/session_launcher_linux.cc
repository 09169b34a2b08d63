// The session launch on Linux: logind names the seat's session, and the
// client starts through the user's own service manager or directly.
#include "service/session_launcher.h"

#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "platform/systemd_service_manager.h"
#include "platform/user_service_manager.h"
#include "platform/user_session.h"

namespace svc {

bool LaunchInConsoleSession(const std::string& path, const CommandRunner& run,
                            const platform::UserServiceManager& userManager) {
  const auto session = FindActiveSeatSession(run);
  if (!session) return false;
  auto account = platform::FindUser(session->uid);
  if (!account) return false;
  const auto env =
      ClientEnvironment(*session, account->home, account->shell,
                        SessionEnvironmentFrom(*session,
                                               [uid = session->uid](const auto& visit) {
                                                 platform::ForEachProcessEnvironment(uid, visit);
                                               }),
                        platform::OwnEnvironment());
  if (env.empty()) return false;
  const platform::ProcessIdentity identity{.uid = session->uid,
                                           .gid = account->gid,
                                           .groups = std::move(account->groups),
                                           .workDir = account->home,
                                           .environment = env};
  // Through the user's own service manager the client is part of the user's
  // login session, as anything the user starts is; without one it is started
  // directly, with nothing of the service's but the environment made above.
  if (userManager.RunsFor(session->uid) && userManager.Start(path, identity)) return true;
  return platform::StartProcessAs(path, identity);
}

bool LaunchInConsoleSession(const std::string& path) {
  return LaunchInConsoleSession(path, platform::SystemdServiceManager::RealCommandRunner(),
                                platform::UserServiceManager());
}

bool IsClientRunningInActiveSession(const std::string& name, const CommandRunner& run) {
  // The process table costs little; logind is asked only when a client runs.
  if (!platform::IsProcessRunning(name)) return false;
  const auto session = FindActiveSeatSession(run);
  return session && platform::IsProcessRunningAs(name, session->uid);
}

bool IsClientRunningInActiveSession(const std::string& name) {
  return IsClientRunningInActiveSession(name,
                                        platform::SystemdServiceManager::RealCommandRunner());
}

bool IsStartedAsService(const std::string& unitName) {
  std::ifstream in("/proc/self/cgroup");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return IsStartedAsService(std::getenv("INVOCATION_ID"), text, unitName);
}

}  // namespace svc
