// The password's life as a person lives it in the real client: set it with a
// hint, see the drive lock, unlock it, change it, remove it; remove the
// drive safely while it is in use and then when it is free; unplug and plug
// the drive back while the window waits for it.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

#include "client/testing/client_program_fixture.h"

namespace security::testing {
namespace {

using drivesim::testing::DriveSim;

class PasswordEndToEndTest : public shell::testing::ClientProgramTest {
 protected:
  void TypeInto(const std::string& edit, const std::string& text) {
    ClickOn(edit);
    Type(text);
  }
  // The client started on the home page, then the pages behind `buttons`,
  // each waited for.
  void StartAndOpen(const std::vector<std::pair<std::string, int>>& buttons) {
    StartClient();
    ASSERT_TRUE(WaitForPage(PAGE_HOME));
    for (const auto& [button, page] : buttons) {
      ClickOn(button);
      ASSERT_TRUE(WaitForPage(page)) << button;
    }
  }
  bool DriveIs(int id, int state) {
    return DriveSim::WaitUntil([&] {
      const Json::Value drive = sim().Drive(id);
      return drive["present"].asBool() && drive["state"].asInt() == state;
    });
  }
};

TEST_F(PasswordEndToEndTest, SetUnlockChangeAndRemoveThePasswordFromTheWindow) {
  const int id = sim().Attach("--letter E --no-sensor");
  ASSERT_EQ(sim().Run("reenumerate-delay 300").exit_code, 0);
  // Set, with a hint: the drive restarts locked and the window asks for it.
  ASSERT_NO_FATAL_FAILURE(
      StartAndOpen({{"Btn_Encrypt", PAGE_SECURITY_OFF}, {"Btn_manage_setPwd", PAGE_SET_PWD}}));
  TypeInto("add_first_edit", "n3w-pass");
  TypeInto("add_sec_edit", "n3w-pass");
  TypeInto("add_Tip_edit", "the usual");
  ClickOn("add_confirm_btn");
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "the usual");
  EXPECT_TRUE(DriveIs(id, 3));

  TypeAndPressEnter("login_edit", "n3w-pass");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_TRUE(DriveIs(id, 2));

  // Change, with a new hint.
  ClickOn("Btn_Encrypt");
  ASSERT_TRUE(WaitForPage(PAGE_SECURITY_ON));
  ClickOn("btn_manager_changePwd_n");
  ASSERT_TRUE(WaitForPage(PAGE_CHANGE_PWD));
  TypeInto("modify_Old_edit", "n3w-pass");
  TypeInto("modify_first_edit", "second-1");
  TypeInto("modify_sec_edit", "second-1");
  TypeInto("modify_Tip_edit", "number two");
  ClickOn("confirm_btn");
  AnswerPopup(/*confirm=*/true);
  ASSERT_TRUE(WaitForPage(PAGE_SECURITY_ON));
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "number two");

  // Remove: a wrong password is refused, the right one opens the drive for good.
  ClickOn("Btn_SafePwd_mode_n");
  ASSERT_TRUE(WaitForPage(PAGE_REMOVE_PWD));
  TypeInto("delete_edit", "n3w-pass");
  ClickOn("delete_confirm_btn");
  ASSERT_TRUE(WaitForText("delete_erro_tip", "Incorrect password"));
  EXPECT_TRUE(sim().Drive(id)["password_set"].asBool());
  TypeAndPressEnter("delete_edit", "second-1");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_TRUE(DriveIs(id, 1));
  EXPECT_FALSE(sim().Drive(id)["password_set"].asBool());
}

// Enter in the repeat edit confirms the change even with the button off; a
// new password shorter than the rule is refused there, before the drive is
// asked, and the drive keeps the password it can still be unlocked with.
TEST_F(PasswordEndToEndTest, EnterDoesNotSetANewPasswordShorterThanTheRule) {
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E --no-sensor");
  ASSERT_NO_FATAL_FAILURE(StartAndOpen(
      {{"Btn_Encrypt", PAGE_SECURITY_ON}, {"btn_manager_changePwd_n", PAGE_CHANGE_PWD}}));
  TypeInto("modify_Old_edit", "abcd1234");
  TypeInto("modify_first_edit", "abc");
  TypeAndPressEnter("modify_sec_edit", "abc");
  ASSERT_TRUE(WaitForText("noEqual_tip", "4 to 16 characters"));
  EXPECT_EQ(ShownPage(), PAGE_CHANGE_PWD);
  EXPECT_EQ(sim().Drive(id)["calls"]["AP_ChangePwd"].asInt(), 0);
  EXPECT_TRUE(sim().Drive(id)["password_set"].asBool());
}

TEST_F(PasswordEndToEndTest, SafeRemovalSaysTheDriveIsInUseThenRemovesItOnceFree) {
  const int id = sim().Attach("--letter E");
  ASSERT_EQ(sim().Run("in-use 1 on").exit_code, 0);
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  ClickOn("safeRemove");
  ASSERT_TRUE(WaitForPopup("in use"));
  AnswerPopup(/*confirm=*/true);
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_TRUE(sim().Drive(id)["attached"].asBool());

  ASSERT_EQ(sim().Run("in-use 1 off").exit_code, 0);
  ClickOn("safeRemove");
  ASSERT_TRUE(WaitForPopup("safely remove"));
  EXPECT_FALSE(sim().Drive(id)["attached"].asBool());
  AnswerPopup(/*confirm=*/true);
  EXPECT_TRUE(WaitForPage(PAGE_DISCONNECTED));
}

TEST_F(PasswordEndToEndTest, UnpluggedAndPluggedBackWhileTheWindowWaitsForTheDrive) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  StartClient();
  const std::string drive = std::to_string(id);

  // On the unlock page.
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));
  ASSERT_EQ(sim().Run("detach " + drive).exit_code, 0);
  ASSERT_TRUE(WaitForPage(PAGE_DISCONNECTED));
  ASSERT_EQ(sim().Run("attach " + drive).exit_code, 0);
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));

  // On the wait page, while the unlocked drive re-enumerates: plugged back,
  // it is locked again and the window asks for the password again.
  ASSERT_EQ(sim().Run("reenumerate-delay 4000").exit_code, 0);
  TypeAndPressEnter("login_edit", "abcd1234");
  ASSERT_TRUE(WaitForPage(PAGE_WAIT));
  ASSERT_EQ(sim().Run("detach " + drive).exit_code, 0);
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  ASSERT_EQ(sim().Run("attach " + drive).exit_code, 0);
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD)) << ShownPage();
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityLocked);

  // And it still opens.
  TypeAndPressEnter("login_edit", "abcd1234");
  EXPECT_TRUE(WaitForPage(PAGE_HOME));
}

}  // namespace
}  // namespace security::testing
