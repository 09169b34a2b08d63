// Users and what runs in their name: an account's home, shell and groups,
// the environments of a user's processes, and who this process is.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using Environment = std::map<std::string, std::string>;

struct UserAccount {
  uid_t uid = 0;
  gid_t gid = 0;  // the primary group
  std::string name;
  std::string home;           // "/" when the account names none
  std::string shell;          // empty when the account names none
  std::vector<gid_t> groups;  // every group the user is in, the primary one among them
};

// The account of `uid` with its groups; nothing when there is no such user or
// its groups cannot be listed.
std::optional<UserAccount> FindUser(uid_t uid);

// More than any session's environment: what lies beyond is not read.
inline constexpr std::size_t kEnvironmentByteCap = 64 * 1024;

// Calls `visit` with the environment of each process that runs as `uid`, in
// process-table order, until it answers true; true when it did. Each is read
// from the process's own folder (see ForEachProcessFolder), so a process id
// taken over by another account's process yields nothing of that account.
// At most `byteCap` bytes are read; an entry cut there is left out. One that
// cannot be read is empty.
bool ForEachProcessEnvironment(uid_t uid, const std::function<bool(const Environment&)>& visit,
                               std::size_t byteCap = kEnvironmentByteCap);

// This process's environment as it is now.
Environment OwnEnvironment();

// Whether this process acts as the administrator (root).
bool RunsAsAdministrator();

}  // namespace platform
