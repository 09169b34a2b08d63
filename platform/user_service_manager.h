// A user's own service manager (systemd --user): whether it runs, and starting
// a program as a transient service of it, so that the program belongs to the
// user's login session (the user's control group and journal, nothing of the
// caller's descriptors, streams or environment).
#pragma once

#include <string>

#include "platform/os_types.h"
#include "platform/spawn.h"

namespace platform {

class UserServiceManager {
 public:
  // `runtimeRoot` holds the users' runtime folders; `systemdRun` is the
  // program that asks a service manager for a transient unit (looked up in
  // PATH when it holds no '/').
  explicit UserServiceManager(std::string runtimeRoot = "/run/user",
                              std::string systemdRun = "systemd-run");

  // Whether `uid`'s service manager runs: its private socket, the user's own,
  // is in the user's runtime folder.
  bool RunsFor(AccountId uid) const;

  // Starts `path` (no arguments) as a transient service of the manager of
  // `identity.uid`, with `identity`'s environment and working folder. The
  // request is made as that user, never as this process. True once the
  // program runs; false when the manager refused or could not be asked.
  bool Start(const std::string& path, const ProcessIdentity& identity) const;

 private:
  std::string RuntimeDir(AccountId uid) const;

  std::string runtimeRoot_;
  std::string systemdRun_;
};

}  // namespace platform
