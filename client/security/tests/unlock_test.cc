// Unlocking with the password: right and wrong, the hint, the count of
// failures in a row and the ejection after too many.
#include <gtest/gtest.h>

#include <chrono>

#include "client/shell/window_messages.h"
#include "client/testing/security_fixture.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"

namespace security::testing {
namespace {

// Builds on SecurityFlowTest's simulated drive, bridge and window; each test starts from
// OpenLockedDrive.
class UnlockTest : public SecurityFlowTest {
 protected:
  // A locked drive with a hint, and the window on its unlock page.
  int OpenLockedDrive(const std::string& extra = "") {
    // The extra options go after the password abcd1234 and letter E that every test here relies
    // on.
    const int id = sim().Attach("--password abcd1234 --letter E " + extra);
    bridge().RefreshSymbolTable();
    // "blue car" is the hint the refusal tests expect after the Unlock_Err_Hint text in login_tip.
    EXPECT_TRUE(WritePasswordHint(bridge(), "blue car", 0));
    Open();
    // EXPECT rather than ASSERT: a helper that returns an int cannot use ASSERT_*, so a wrong page
    // is recorded and the test goes on.
    EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
    return id;
  }
  // Types a wrong password, presses Enter and waits for the answer.
  void FailOnce() {
    TypeInto(u"login_edit", u"wrong-pw");
    ui().Key(platform::VK_RETURN);
    // The lost-password button turning enabled marks the refusal as handled; a fatal failure here
    // only returns from FailOnce, so loops that call it keep going.
    ASSERT_TRUE(RunUntil([&] { return ui().IsEnabled(u"lost_passwd_btn"); }));
  }
};

TEST_F(UnlockTest, AWrongPasswordShowsTheHintAndTheRightOneOpensTheDrive) {
  const int id = OpenLockedDrive();
  FailOnce();
  EXPECT_EQ(ui().Text(u"login_tip").ToUtf8(), Key("Unlock_Err_Hint") + "blue car");
  EXPECT_EQ(ui().Text(u"login_tip1").ToUtf8(), Key("Pwd_Err_PwdErr"));
  EXPECT_TRUE(ui().IsVisible(u"login_tip") && ui().IsVisible(u"login_tip1"));
  EXPECT_TRUE(ui().Text(u"login_edit").IsEmpty());
  EXPECT_FALSE(ui().IsEnabled(u"login_btn"));
  // One refusal counts one failure, and the drive stays locked.
  EXPECT_EQ(unlockFailures().count(), 1);
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityLocked);
  // Nothing is pending after a refusal.
  EXPECT_EQ(peer().pendingOperation(), kPendingNone);

  // While the login runs nothing can start a second one.
  TypeInto(u"login_edit", u"abcd1234");
  // A click here, while FailOnce and ASuccessStartsTheCountAgain press Enter, so both routes start
  // the login.
  ASSERT_TRUE(ui().Click(u"login_btn"));
  EXPECT_FALSE(ui().IsEnabled(u"login_btn"));
  EXPECT_FALSE(ui().IsEnabled(u"lost_passwd_btn"));
  ASSERT_TRUE(WaitForPage(PAGE_WAIT));
  // The count is back to 0 once the login is accepted, already on the wait page and before the
  // drive is seen unlocked.
  EXPECT_EQ(unlockFailures().count(), 0);
  EXPECT_EQ(peer().pendingOperation(), kPendingUnlock);
  EXPECT_EQ(bridge().unlockSettling.load(), 1);
  EXPECT_FALSE(ui().Find(u"login_tip")->IsVisible());

  // No device event comes here (the window does not watch): the recheck
  // finds the drive unlocked.
  ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
  // Advancing the UI clock 5000 ms lets the recheck run; with no device event, only the recheck
  // can move the window to the home page.
  ui().Advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
  // Two AP_Login calls: the refused one and the accepted one.
  EXPECT_EQ(Calls(id, "AP_Login"), 2);
  // No password ever reaches the trace.
  for (const std::string& line : Trace()) {
    EXPECT_EQ(line.find("abcd1234"), std::string::npos) << line;
    EXPECT_EQ(line.find("wrong-pw"), std::string::npos) << line;
  }
}

// The drive came back unlocked and the user went on to another page: the
// recheck, meant for an unlock that no device event follows, leaves them there.
TEST_F(UnlockTest, AfterTheArrivalShowedTheUnlockedDriveTheRecheckChangesNoPage) {
  const int id = OpenLockedDrive();
  TypeInto(u"login_edit", u"abcd1234");
  ASSERT_TRUE(ui().Click(u"login_btn"));
  ASSERT_TRUE(WaitForPage(PAGE_WAIT));
  ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
  Arrival();
  ASSERT_EQ(window().CurrentPage(), PAGE_HOME);
  window().ShowPage(PAGE_REMOVE_PWD);
  // The same 5000 ms as the first test: the recheck comes now but must leave PAGE_REMOVE_PWD as it
  // is.
  ui().Advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(window().CurrentPage(), PAGE_REMOVE_PWD);
}

TEST_F(UnlockTest, TenFailuresShowTheErrorTheEleventhEjectsAndAReplugStartsAgain) {
  const int id = OpenLockedDrive();
  // Ten failures stay below the ejection, which the count's header puts at the eleventh: no
  // pop-up, and the drive stays attached.
  for (int i = 0; i < 10; ++i) FailOnce();
  EXPECT_TRUE(ui().ModalLog().empty());
  EXPECT_TRUE(ui().IsVisible(u"login_tip1"));
  EXPECT_TRUE(sim().Drive(id)["attached"].asBool());

  // The pop-up's answer is set before it opens, so the modal cannot block FailOnce.
  ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok1"); });
  FailOnce();
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Unlock_Alert_ToManyCountContent")});
  EXPECT_FALSE(sim().Drive(id)["attached"].asBool());
  EXPECT_FALSE(ui().IsVisible(u"login_tip"));
  EXPECT_FALSE(ui().IsVisible(u"login_tip1"));
  // The ejection itself does not reset the count: it reads 11 until the next arrival.
  EXPECT_EQ(unlockFailures().count(), 11);

  // Attaching the same drive again and delivering its arrival resets the count to 0 and shows the
  // unlock page again.
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  Arrival();
  EXPECT_EQ(unlockFailures().count(), 0);
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
}

TEST_F(UnlockTest, ASuccessStartsTheCountAgain) {
  const int id = OpenLockedDrive();
  // Starting at 9 shows that a success resets the count however close it is to the ejection.
  unlockFailures() = security::UnlockFailureCount(9);
  TypeInto(u"login_edit", u"abcd1234");
  ui().Key(platform::VK_RETURN);
  ASSERT_TRUE(WaitForPage(PAGE_WAIT));
  EXPECT_EQ(unlockFailures().count(), 0);
  ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
}

TEST_F(UnlockTest, AnEjectionRefusedWhileTheVolumeIsInUseIsSaidAndThePageStays) {
  const int id = OpenLockedDrive();
  ASSERT_EQ(sim().Run({"in-use", std::to_string(id), "on"}).exit_code, 0);
  // At 10, the very next failure is the eleventh, so a single FailOnce reaches the ejection.
  unlockFailures() = security::UnlockFailureCount(10);
  // Two answers are queued, one for the too-many pop-up and one for the refused ejection, in the
  // order they appear.
  for (int i = 0; i < 2; ++i) {
    ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok1"); });
  }
  ClearTrace();
  FailOnce();
  EXPECT_EQ(Popups(), (std::vector<std::string>{Key("Unlock_Alert_ToManyCountContent"),
                                                Key("OtherAlert_FailedRemoveInUse")}));
  EXPECT_TRUE(sim().Drive(id)["attached"].asBool());
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_TRUE(ui().Text(u"login_edit").IsEmpty());
  EXPECT_FALSE(ui().IsEnabled(u"login_btn"));
}

TEST_F(UnlockTest, AfterARefusedLoginUnpluggingShowsNoDriveRatherThanTheWaitPage) {
  const int id = OpenLockedDrive();
  FailOnce();
  // The simulator detaches the drive and Removal delivers the event; after a refusal nothing is
  // pending, so the disconnected page shows rather than the wait page.
  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  Removal();
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
}

TEST_F(UnlockTest, ALibraryThatFailsTheLoginReadsAsARefusalAndAnUnreadableHintAsNone) {
  const int id = OpenLockedDrive();
  // A failed AP_Login must read like a wrong password, and a failed hint read leaves login_tip
  // with the key text and no hint.
  Fail("AP_Login");
  Fail("AP_ReadCustomData_New");
  FailOnce();
  EXPECT_EQ(ui().Text(u"login_tip").ToUtf8(), Key("Unlock_Err_Hint"));
  EXPECT_EQ(ui().Text(u"login_tip1").ToUtf8(), Key("Pwd_Err_PwdErr"));
  EXPECT_TRUE(ui().IsEnabled(u"lost_passwd_btn"));
  // The hint is still on the drive; only reading it failed.
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "blue car");
}

TEST_F(UnlockTest, TheFingerprintPagesPasswordHalfLogsInWithItsOwnTag) {
  const int id = OpenLockedDrive();
  window().ShowPage(PAGE_UNLOCK_FP);
  bridge().fpRunning.store(1);
  TypeInto(u"FP_login_edit", u"abcd1234");
  ASSERT_TRUE(ui().IsEnabled(u"FP_login_btn"));
  ClearTrace();
  ui().Key(platform::VK_RETURN);
  EXPECT_EQ(bridge().fpRunning.load(), 0);
  ASSERT_TRUE(WaitForPage(PAGE_WAIT));
  const auto trace = Trace();
  // The fingerprint page's login posts WM_LOGIN_OK with tag 1, where the unlock page uses 0.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "message WM_LOGIN_OK 1 0"), trace.end());
  ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
}

}  // namespace
}  // namespace security::testing
