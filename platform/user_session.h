// Users and what runs in their name: an account's home, shell and groups,
// the environments of a user's processes, and who this process is. On
// Windows an account is named by the session it is logged on to (see
// os_types.h), and a program is started into the console's session here.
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
// cannot be read is empty. Windows keeps no process's environment where
// others may read it: nothing is visited there (the console's user's own
// environment comes with StartInConsoleSession).
bool ForEachProcessEnvironment(AccountId uid, const std::function<bool(const Environment&)>& visit,
                               std::size_t byteCap = kEnvironmentByteCap);

// This process's environment as it is now.
Environment OwnEnvironment();

// Whether this process acts as the administrator (root; on Windows a member
// of the administrators, the system account among them).
bool RunsAsAdministrator();

// The session at the machine's own screen and keyboard (Windows' active
// console session) when a user is logged on to it. On Linux the service asks
// logind for the seat's session itself, and this answers nothing.
std::optional<AccountId> ActiveConsoleSession();

// Starts `path` (no arguments), not waited for, as the user of the console's
// session, on that user's desktop, with the user's own environment and then
// `extra` ("NAME=value" each, replacing a variable of the same name). Only
// the system's own account may do this. False when nobody is logged on there
// or the program could not start; always false on Linux (see above).
bool StartInConsoleSession(const std::string& path, const std::vector<std::string>& extra);

}  // namespace platform
