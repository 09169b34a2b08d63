// Users and what runs in their name: an account's home, shell and groups,
// the environments of a user's processes, and who this process is.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_types.h"

namespace platform {

using Environment = std::map<std::string, std::string>;

struct UserAccount {
  AccountId uid = 0;
  GroupId gid = 0;  // the primary group
  std::string name;
  std::string home;           // "/" when the account names none
  std::string shell;          // empty when the account names none
  std::vector<GroupId> groups;  // every group the user is in, the primary one among them
};

// The account of `uid` with its groups; nothing when there is no such user or
// its groups cannot be listed.
std::optional<UserAccount> FindUser(AccountId uid);

// More than any session's environment: what lies beyond is not read.
inline constexpr std::size_t kEnvironmentByteCap = 64 * 1024;

// Calls `visit` with the environment of each process that runs as `uid`, in
// process-table order, until it answers true; true when it did. Each is read
// from the process's own folder (see ForEachProcessFolder), so a process id
// taken over by another account's process yields nothing of that account.
// At most `byteCap` bytes are read; an entry cut there is left out. One that
// cannot be read is empty.
bool ForEachProcessEnvironment(AccountId uid, const std::function<bool(const Environment&)>& visit,
                               std::size_t byteCap = kEnvironmentByteCap);

// This process's environment as it is now.
Environment OwnEnvironment();

// Whether this process acts as the administrator (root).
bool RunsAsAdministrator();

}  // namespace platform
