#include "platform/user_service_manager.h"

#include <sys/stat.h>

namespace platform {

UserServiceManager::UserServiceManager(std::string runtimeRoot, std::string systemdRun)
    : runtimeRoot_(std::move(runtimeRoot)), systemdRun_(std::move(systemdRun)) {}

std::string UserServiceManager::RuntimeDir(AccountId uid) const {
  return runtimeRoot_ + "/" + std::to_string(uid);
}

bool UserServiceManager::RunsFor(AccountId uid) const {
  struct stat st {};
  const std::string socket = RuntimeDir(uid) + "/systemd/private";
  return ::lstat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == uid;
}

bool UserServiceManager::Start(const std::string& path, const ProcessIdentity& identity) const {
  // Found by this process (the user's PATH is not searched as root's).
  const std::string program = FindProgram(systemdRun_);
  if (program.empty() || path.empty() || path.front() != '/') return false;
  // Type=exec: the answer comes once the program runs, or says it could not.
  std::vector<std::string> argv = {program,         "--user",         "--quiet",
                                   "--collect",     "--no-ask-password",
                                   "--property=Type=exec",
                                   "--working-directory=" + identity.workDir};
  for (const std::string& entry : identity.environment) argv.push_back("--setenv=" + entry);
  argv.push_back("--");
  argv.push_back(path);

  // The request goes to the manager's private socket in the user's runtime
  // folder, made by the user: the manager takes it as the user's own.
  ProcessIdentity asker = identity;
  asker.environment = {"XDG_RUNTIME_DIR=" + RuntimeDir(identity.uid),
                       "PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const std::string& entry : identity.environment)
    if (entry.starts_with("HOME=") || entry.starts_with("USER=") || entry.starts_with("LOGNAME="))
      asker.environment.push_back(entry);
  const pid_t child = SpawnChild(argv, {.identity = &asker, .nullStdio = true});
  return child > 0 && WaitForChild(child) == 0;
}

}  // namespace platform
