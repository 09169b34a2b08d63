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

TEST(UserSessionTest, EnvironmentsOfAUsersProcesses) {
  // A process of this user with a variable nobody else has.
  const pid_t child = SpawnChild({"env", "ORLU_USER_SESSION_MARK=seen", "sleep", "30"});
  ASSERT_GT(child, 0);
  auto marked = [] {
    for (const Environment& env : ProcessEnvironmentsOf(::getuid())) {
      const auto it = env.find("ORLU_USER_SESSION_MARK");
      if (it != env.end() && it->second == "seen") return true;
    }
    return false;
  };
  const bool seen = Eventually(marked);
  ::kill(child, SIGKILL);
  WaitForChild(child);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ProcessEnvironmentsOf(kNobodyHasIt).empty());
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
