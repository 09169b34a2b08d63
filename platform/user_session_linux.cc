/*
 * Finds Linux accounts and their groups, reads the environments of a user's processes and this
 * process's own, and tells whether this process runs as root. An account comes from getpwuid_r
 * plus getgrouplist. Environments of other processes are read through the folder descriptors that
 * ForEachProcessFolder hands over, capped in size and parsed into a map. The console-session
 * functions answer nothing here.
 */
#include "platform/user_session.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"

// The POSIX process environment, declared here because the included headers need not declare it.
extern char** environ;

namespace platform {
namespace {

// "NAME=value" entries, each ended by a NUL, as /proc/<pid>/environ holds them.
Environment ParseEnvironText(const std::string& text) {
  // Entries without '=' or with an empty name are dropped, a later duplicate replaces an earlier
  // one, and a last piece without a NUL is still parsed. For example, "A=1\0B\0=x\0" gives only
  // A=1.
  Environment values;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\0', pos);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(pos, end - pos);
    const auto eq = entry.find('=');
    if (eq != std::string::npos && eq > 0) values[entry.substr(0, eq)] = entry.substr(eq + 1);
    pos = end + 1;
  }
  return values;
}

}  // namespace

std::optional<UserAccount> FindUser(AccountId uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  // Holds the record's strings; if they do not fit, getpwuid_r fails and no account is returned.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
    return std::nullopt;
  UserAccount account;
  account.uid = pw.pw_uid;
  account.gid = pw.pw_gid;
  account.name = pw.pw_name ? pw.pw_name : "";
  account.home = pw.pw_dir ? pw.pw_dir : "/";
  account.shell = pw.pw_shell ? pw.pw_shell : "";
  // Starts with 64 slots. When that is too few, getgrouplist returns -1 and sets groupCount to the
  // number needed, so the second call uses that size.
  int groupCount = 64;
  account.groups.resize(static_cast<std::size_t>(groupCount));
  if (::getgrouplist(pw.pw_name, pw.pw_gid, account.groups.data(), &groupCount) < 0) {
    account.groups.resize(static_cast<std::size_t>(groupCount));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, account.groups.data(), &groupCount) < 0)
      return std::nullopt;
  }
  // Shrinks to the number of groups actually filled in.
  account.groups.resize(static_cast<std::size_t>(groupCount));
  return account;
}

namespace {

// At most `byteCap` bytes of the file `name` in the folder open on `folderFd`,
// cut after its last complete entry when the cap was reached.
std::string ReadEnvironText(int folderFd, const char* name, std::size_t byteCap) {
  std::string text;
  // O_NOFOLLOW makes a link in place of the file fail to open. Any failure to open gives empty
  // text.
  const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return text;
  text.resize(byteCap);
  std::size_t used = 0;
  while (used < byteCap) {
    const ssize_t n = ::read(fd, text.data() + used, byteCap - used);
    // A read interrupted by a signal is retried; end of file or an error ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(used);
  // Only a read that hit the cap is cut. With a cap of 10, "A=1\0BBBBBB" keeps "A=1\0", and text
  // with no NUL at all becomes empty.
  if (used == byteCap) {
    const std::size_t lastEnd = text.rfind('\0');
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  return text;
}

}  // namespace

bool ForEachProcessEnvironment(AccountId uid, const std::function<bool(const Environment&)>& visit,
                               std::size_t byteCap) {
  return ForEachProcessFolder(
      [&](const std::string&, int folderFd) {
        // The visitor's answer is passed back, so ForEachProcessFolder can stop at the first true.
        return visit(ParseEnvironText(ReadEnvironText(folderFd, "environ", byteCap)));
      },
      uid);
}

Environment OwnEnvironment() {
  Environment values;
  // Entries without '=' or starting with '=' are skipped.
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq && eq != *e) values[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  return values;
}

// Checks the effective uid, so a set-uid root program counts as root.
bool RunsAsAdministrator() { return ::geteuid() == 0; }

std::optional<AccountId> ActiveConsoleSession() { return std::nullopt; }

bool StartInConsoleSession(const std::string&, const std::vector<std::string>&) { return false; }

}  // namespace platform
