// Unlocking, as a person does it: the real client on an X server of its own,
// against a locked emulated drive, driven with the mouse and the keyboard.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <string>

#include "client/testing/client_program_fixture.h"

namespace security::testing {
namespace {

using drivesim::testing::DriveSim;

class UnlockEndToEndTest : public shell::testing::ClientProgramTest {
 protected:
  // A drive locked with abcd1234 whose hint is "blue door", set by the drive
  // tool as a script would.
  int AttachLockedDriveWithHint() {
    const int id = sim().Attach("--letter E");
    EXPECT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
    const toolkit::testing::ProgramResult set =
        toolkit::testing::RunProgram({"/bin/sh", "-c",
                                      "printf 'abcd1234\\nabcd1234\\n' | \"$0\" --password-stdin "
                                      "set-password --hint 'blue door'",
                                      ORLU_CLI_PATH});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    EXPECT_TRUE(DriveSim::WaitUntil([&] {
      const Json::Value drive = sim().Drive(id);
      return drive["present"].asBool() && drive["state"].asInt() == 3;
    }));
    return id;
  }

  int Logins(int id) { return sim().Drive(id)["calls"]["AP_Login"].asInt(); }

  void TypePasswordAndPressEnter(const std::string& password) {
    TypeAndPressEnter("login_edit", password);
  }

  // The right password on a drive that re-enumerates as a real one does, its
  // volume back with it or (`mounted` false) never mounted: the home page
  // either way, the wait for a volume that does not come ending at its bound.
  void UnlockAndReachHome(bool mounted) {
    const std::string volume = dir_ + "/volume";
    const int id = sim().Attach("--password abcd1234 --letter E --volume " + volume);
    ASSERT_EQ(sim().Run("reenumerate-delay 300").exit_code, 0);
    if (!mounted) std::filesystem::remove_all(volume);
    StartClient();
    ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));
    TypePasswordAndPressEnter("abcd1234");
    ASSERT_TRUE(WaitForPage(PAGE_HOME));
    EXPECT_EQ(sim().Drive(id)["state"].asInt(), 2);
  }
};

TEST_F(UnlockEndToEndTest, TheRightPasswordShowsTheHomePageOnceTheVolumeIsBack) {
  UnlockAndReachHome(/*mounted=*/true);
}

TEST_F(UnlockEndToEndTest, TheRightPasswordShowsTheHomePageWhenTheVolumeNeverMounts) {
  UnlockAndReachHome(/*mounted=*/false);
}

TEST_F(UnlockEndToEndTest, AWrongPasswordShowsTheErrorAndTheHintAndTheUserTriesAgain) {
  const int id = AttachLockedDriveWithHint();
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));

  TypePasswordAndPressEnter("wrong-pw");
  ASSERT_TRUE(WaitForText("login_tip1", "Incorrect password"));
  ASSERT_TRUE(WaitForText("login_tip", "blue door"));
  EXPECT_EQ(Logins(id), 1);

  // The error and the hint move the edit; the user clicks where it is now.
  TypePasswordAndPressEnter("wrong-again");
  ASSERT_TRUE(WaitForLoginFailures(2));
  EXPECT_EQ(Logins(id), 2);
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityLocked);

  ClickOn("login_edit");
  Type("abcd1234");
  ClickOn("login_btn");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_EQ(Logins(id), 3);
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityUnlocked);
}

TEST_F(UnlockEndToEndTest, AfterAWrongPasswordTheForgottenPasswordPageOpens) {
  AttachLockedDriveWithHint();
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));
  TypePasswordAndPressEnter("wrong-pw");
  ASSERT_TRUE(WaitForText("login_tip", "blue door"));
  ClickOn("lost_passwd_btn");
  EXPECT_TRUE(WaitForPage(PAGE_FORGOT));
}

TEST_F(UnlockEndToEndTest, TheEleventhWrongPasswordInARowEjectsTheDrive) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));
  for (int attempt = 1; attempt <= 10; ++attempt) {
    TypePasswordAndPressEnter("wrong-" + std::to_string(attempt));
    ASSERT_TRUE(WaitForLoginFailures(attempt)) << attempt;
    ASSERT_TRUE(WaitForText("login_tip1", "Incorrect password")) << attempt;
    EXPECT_EQ(Logins(id), attempt);
  }
  EXPECT_TRUE(sim().Drive(id)["attached"].asBool());

  TypePasswordAndPressEnter("wrong-11");
  ASSERT_TRUE(WaitForPopup("too many times"));
  AnswerPopup(/*confirm=*/true);
  ASSERT_TRUE(DriveSim::WaitUntil([&] { return !sim().Drive(id)["attached"].asBool(); }));
  EXPECT_TRUE(WaitForPage(PAGE_DISCONNECTED));
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityLocked);
}

}  // namespace
}  // namespace security::testing
