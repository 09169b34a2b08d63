// Accounts and the environments of a user's processes, on this machine's own
// user and on a user id nobody has.
#include "platform/user_session.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/spawn.h"
#include "platform/testing/eventually.h"

namespace platform {
namespace {

using platform::test_support::Eventually;

// No account has it (the largest id but the one that means "none").
constexpr uid_t kNobodyHasIt = static_cast<uid_t>(-2);

TEST(UserSessionTest, FindsTheAccountOfAUserAndNothingForAMissingOne) {
  const passwd* expected = ::getpwuid(::getuid());
  ASSERT_NE(expected, nullptr);
  const auto account = FindUser(::getuid());
  ASSERT_TRUE(account);
  EXPECT_EQ(account->uid, ::getuid());
  EXPECT_EQ(account->gid, expected->pw_gid);
  EXPECT_EQ(account->name, expected->pw_name);
  EXPECT_EQ(account->home, expected->pw_dir);
  EXPECT_EQ(account->shell, expected->pw_shell);
  EXPECT_NE(std::find(account->groups.begin(), account->groups.end(), expected->pw_gid),
            account->groups.end());

  EXPECT_FALSE(FindUser(kNobodyHasIt));
}

// Whether a process of `uid` has ORLU_USER_SESSION_MARK=`mark`, reading at
// most the usual cap of each environment.
bool MarkSeen(uid_t uid, const std::string& mark) {
  return ForEachProcessEnvironment(
      uid,
      [&](const Environment& env) {
        const auto it = env.find("ORLU_USER_SESSION_MARK");
        return it != env.end() && it->second == mark;
      },
      kEnvironmentByteCap);
}

TEST(UserSessionTest, EnvironmentsOfAUsersProcesses) {
  // A process of this user with a variable nobody else has.
  const pid_t child = SpawnChild({"env", "ORLU_USER_SESSION_MARK=seen", "sleep", "30"});
  ASSERT_GT(child, 0);
  const bool seen = Eventually([] { return MarkSeen(::getuid(), "seen"); });
  ::kill(child, SIGKILL);
  WaitForChild(child);
  EXPECT_TRUE(seen);
  int none = 0;
  EXPECT_FALSE(ForEachProcessEnvironment(kNobodyHasIt, [&](const Environment&) {
    ++none;
    return false;
  }));
  EXPECT_EQ(none, 0);
}

// An environment is read up to the cap: an entry the cap cuts is left out,
// rather than taken with half its value.
TEST(UserSessionTest, EnvironmentIsReadUpToACap) {
  const std::string big(8000, 'x');
  const pid_t child = SpawnChild({"env", "-i", "ORLU_USER_SESSION_MARK=capped",
                                  "ORLU_BIG=" + big, "ORLU_AFTER=1", "sleep", "30"});
  ASSERT_GT(child, 0);
  const bool seen = Eventually([] { return MarkSeen(::getuid(), "capped"); });
  bool bigSeen = false;
  bool cutShort = false;
  ForEachProcessEnvironment(
      ::getuid(),
      [&](const Environment& env) {
        if (!env.contains("ORLU_USER_SESSION_MARK") ||
            env.at("ORLU_USER_SESSION_MARK") != "capped")
          return false;
        bigSeen = env.contains("ORLU_BIG") || env.contains("ORLU_AFTER");
        cutShort = true;
        return true;
      },
      4096);
  ::kill(child, SIGKILL);
  WaitForChild(child);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(cutShort);
  EXPECT_FALSE(bigSeen);
}

// The owner of each process is checked: another account's processes are not
// among a user's.
TEST(UserSessionTest, AnotherAccountsProcessIsNotAUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  const ProcessIdentity nobody{.uid = 65534,
                               .gid = 65534,
                               .workDir = "/",
                               .environment = {"ORLU_USER_SESSION_MARK=nobody's"}};
  const pid_t child = SpawnChild({"/bin/sleep", "30"}, {.identity = &nobody});
  ASSERT_GT(child, 0);
  const bool seen = Eventually([] { return MarkSeen(65534, "nobody's"); });
  const bool seenAsOwn = MarkSeen(::geteuid(), "nobody's");
  ::kill(child, SIGKILL);
  WaitForChild(child);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(seenAsOwn);
}

TEST(UserSessionTest, OwnEnvironmentIsTheCurrentOne) {
  ASSERT_EQ(::setenv("ORLU_OWN_ENV", "a=b", 1), 0);
  Environment env = OwnEnvironment();
  EXPECT_EQ(env["ORLU_OWN_ENV"], "a=b");  // split at the first '='
  ::unsetenv("ORLU_OWN_ENV");
  EXPECT_FALSE(OwnEnvironment().contains("ORLU_OWN_ENV"));
}

}  // namespace
}  // namespace platform
