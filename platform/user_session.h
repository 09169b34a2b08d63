// Users and what runs in their name: an account's home, shell and groups,
// the environments of a user's processes, and who this process is.
#pragma once

#include <sys/types.h>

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

// The environments of the processes that run as `uid`, in process-table
// order; those that cannot be read are empty.
std::vector<Environment> ProcessEnvironmentsOf(uid_t uid);

// This process's environment as it is now.
Environment OwnEnvironment();

// Whether this process acts as the administrator (root).
bool RunsAsAdministrator();

}  // namespace platform
