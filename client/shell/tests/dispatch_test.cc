// What clicks, Enter and the show-password boxes lead to, on the real window.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/testing/main_window_fixture.h"
#include "common/bridge/bridge_api.h"

namespace shell::testing {
namespace {

class DispatchTest : public MainWindowTest {
 protected:
  // The click notification the toolkit would send, for a control this drive
  // keeps hidden (a group shown only without a sensor, say). It must be
  // hidden: a control on screen is clicked for real.
  void NotifyClickOnHidden(const char16_t* name) {
    ASSERT_FALSE(ui().Click(name)) << "shown: click it for real";
    ui::CControlUI* control = ui().Find(name);
    ASSERT_NE(control, nullptr) << "no control " << ui::CDuiString(name).ToUtf8();
    ui::TNotifyUI msg;
    msg.sType = u"click";
    msg.pSender = control;
    window().Notify(msg);
    ui().RunPending();
  }
  int Count(const std::string& line) {
    const auto trace = Trace();
    return static_cast<int>(std::count(trace.begin(), trace.end(), line));
  }
};

TEST_F(DispatchTest, ClickTableRowsShowTheirPages) {
  sim().Attach("--password abcd1234 --unlocked --letter E");
  Open();
  struct Case {
    const char16_t* control;
    int from;  // the page that holds the control
    int to;
    bool hidden = false;  // kept hidden with this drive
  } const cases[] = {
      {u"manageback_btn", PAGE_SECURITY_OFF, PAGE_HOME},
      {u"add_cancel_btn", PAGE_SET_PWD, PAGE_SECURITY_OFF},
      {u"btn_addPwd_back", PAGE_SET_PWD, PAGE_SECURITY_OFF},
      {u"delete_cancel_btn", PAGE_REMOVE_PWD, PAGE_SECURITY_ON},
      {u"btn_delete_back", PAGE_REMOVE_PWD, PAGE_SECURITY_ON},
      {u"cancel_btn", PAGE_CHANGE_PWD, PAGE_SECURITY_ON},
      {u"btn_modify_back", PAGE_CHANGE_PWD, PAGE_SECURITY_ON},
      {u"lost_passwd_btn", PAGE_UNLOCK_PWD, PAGE_FORGOT},
      {u"FP_lost_passwd_btn", PAGE_UNLOCK_FP, PAGE_FORGOT},
      {u"warning_back_btn", PAGE_WARNING, PAGE_FORGOT},
      {u"formatting_btn", PAGE_FORGOT, PAGE_WARNING},
      {u"moreInfo_back_btn", PAGE_MORE_INFO, PAGE_ABOUT},
      {u"btn_AddFpback", PAGE_FP_SETUP, PAGE_FP_MANAGE},
      {u"btn_AddFpPass_done", PAGE_FP_ADDED, PAGE_FP_MANAGE},
      {u"btn_AddFP", PAGE_FP_MANAGE, PAGE_FP_SETUP},
      {u"btn_AddFP1", PAGE_FP_MANAGE, PAGE_FP_SETUP, true},  // the layout keeps it hidden
      {u"Btn_FPFail_cencel", PAGE_FP_FAILED, PAGE_FP_SETUP},
      {u"FPfailback_Setting_btn", PAGE_FP_FAILED, PAGE_FP_SETUP},
      {u"FQAback_Setting_btn", PAGE_FP_FAQ, PAGE_FP_FAILED},
      {u"btn_FAQ_Cancel", PAGE_FP_FAQ, PAGE_FP_FAILED},
      {u"btn_FpFail_FAQ", PAGE_FP_FAILED, PAGE_FP_FAQ},
      {u"btn_manage_fp", PAGE_SECURITY_ON, PAGE_CHECK_PWD},
      {u"Btn_SafeFP_mode", PAGE_SECURITY_ON, PAGE_CHECK_PWD},
      {u"btn_manager_changePwd", PAGE_SECURITY_ON, PAGE_CHANGE_PWD},
      // The group of a drive without a sensor; this one has a sensor.
      {u"btn_manager_changePwd_n", PAGE_SECURITY_ON, PAGE_CHANGE_PWD, true},
      // Back to the page of the drive's state (unlocked: home).
      {u"manageback_Setting_btn", PAGE_SECURITY_ON, PAGE_HOME},
      {u"back_Setting_btn", PAGE_VERSION, PAGE_HOME},
      {u"warrantyback_Setting_btn", PAGE_WARRANTY, PAGE_HOME},
      {u"aboutback_Setting_btn", PAGE_ABOUT, PAGE_HOME},
      {u"back_Main_btn", PAGE_FORGOT, PAGE_HOME},
      {u"title_logo", PAGE_ABOUT, PAGE_HOME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::CDuiString(c.control).ToUtf8());
    window().ShowPage(c.from);
    if (c.hidden) {
      NotifyClickOnHidden(c.control);
    } else {
      EXPECT_TRUE(ui().Click(c.control)) << "not on screen";
    }
    EXPECT_EQ(window().CurrentPage(), c.to);
  }
}

TEST_F(DispatchTest, ThePasswordCheckRemembersWhatItLeadsTo) {
  sim().Attach("--password abcd1234 --unlocked --letter E");
  Open();
  bridge().fpRunning.store(1);
  window().ShowPage(PAGE_FORGOT);
  ASSERT_TRUE(ui().Click(u"formatting_btn"));
  EXPECT_EQ(bridge().fpRunning.load(), 0);  // a fingerprint wait stops before the erase

  for (auto [control, action] :
       {std::pair{u"Btn_SafeFP_mode", CheckAction::kToggleFingerprintUnlock},
        {u"btn_manage_fp", CheckAction::kManageFingerprints}}) {
    window().ShowPage(PAGE_SECURITY_ON);
    ASSERT_TRUE(ui().Click(control));
    EXPECT_EQ(peer().checkAction(), action);
  }
}

TEST_F(DispatchTest, AClickOutsideTheTableOnlyReachesTheDefaultHandling) {
  sim().Attach("--password abcd1234 --letter E");
  Open();
  ClearTrace();
  EXPECT_TRUE(ui().Click(u"login_edit"));
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_TRUE(PagesShown().empty());
}

TEST_F(DispatchTest, ShowPasswordBoxesUnmaskTheirEdits) {
  sim().Attach("--password abcd1234 --letter E");
  Open();
  struct Case {
    int page;
    const char16_t* box;
    std::vector<const char16_t*> edits;  // unmasked by this box
  } const cases[] = {
      {PAGE_UNLOCK_PWD, u"btn_showpasswd", {u"login_edit"}},
      {PAGE_CHECK_PWD, u"btn_showCheckpasswd", {u"Check_edit"}},
      {PAGE_UNLOCK_FP, u"btn_FP_showpasswd", {u"FP_login_edit"}},
      {PAGE_REMOVE_PWD, u"btn_showpasswd_Del", {u"delete_edit"}},
      {PAGE_SET_PWD, u"btn_addshowpasswd1", {u"add_first_edit"}},
      {PAGE_SET_PWD, u"btn_addshowpasswd2", {u"add_sec_edit"}},
      {PAGE_CHANGE_PWD, u"btn_showpasswd1", {u"modify_Old_edit"}},
      {PAGE_CHANGE_PWD, u"btn_showpasswd2", {u"modify_first_edit"}},
      {PAGE_CHANGE_PWD, u"btn_showpasswd3", {u"modify_sec_edit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::CDuiString(c.box).ToUtf8());
    window().ShowPage(c.page);
    for (const char16_t* edit : c.edits) {
      ASSERT_NE(ui().Find<ui::CEditUI>(edit), nullptr);
      EXPECT_TRUE(ui().Find<ui::CEditUI>(edit)->IsPasswordMode());
    }
    ASSERT_TRUE(ui().Click(c.box));
    for (const char16_t* edit : c.edits)
      EXPECT_FALSE(ui().Find<ui::CEditUI>(edit)->IsPasswordMode());
    ASSERT_TRUE(ui().Click(c.box));
    for (const char16_t* edit : c.edits)
      EXPECT_TRUE(ui().Find<ui::CEditUI>(edit)->IsPasswordMode());
  }
}

TEST_F(DispatchTest, EnterRunsThePagesActionOnceAndOnlyWithItsButtonEnabled) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  ASSERT_TRUE(ui().Click(u"login_edit"));
  ui().Type(u"abcd1234");

  // The button is off: Enter does nothing.
  ui().Find(u"login_btn")->SetEnabled(false);
  ui().Key(platform::VK_RETURN);
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(ui().Text(u"login_edit"), u"abcd1234");

  // On: one Enter, one unlock (the key-down and its typed character).
  ui().Find(u"login_btn")->SetEnabled(true);
  ui().Key(platform::VK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return window().CurrentPage() == PAGE_WAIT; }));
  EXPECT_EQ(sim().Drive(id)["calls"]["AP_Login"].asInt(), 1);
  // The password never reaches the trace.
  for (const std::string& line : Trace()) EXPECT_EQ(line.find("abcd1234"), std::string::npos);
  ASSERT_TRUE(
      drivesim::testing::DriveSim::WaitUntil([&] { return sim().Drive(id)["present"].asBool(); }));
}

TEST_F(DispatchTest, TabElsewhereWalksThePageInReadingOrder) {
  sim().Attach("--password abcd1234 --unlocked --letter E");
  Open();
  window().ShowPage(PAGE_REMOVE_PWD);
  ASSERT_TRUE(ui().Click(u"delete_edit"));
  ui().Type(u"abcd1234");  // the confirm button takes part once it is enabled
  // Only the set and change pages keep Tab among their edits; elsewhere Tab
  // and Shift+Tab walk every control the page shows.
  const std::vector<ui::CControlUI*> order = ui().Manager()->TabOrder();
  const auto at = std::find(order.begin(), order.end(), ui().Find(u"delete_edit"));
  ASSERT_NE(at, order.end());
  ui().Key(platform::VK_TAB);
  EXPECT_EQ(ui().Focus(), at + 1 == order.end() ? order.front() : *(at + 1));
  ui().Key(platform::VK_TAB, ui::kModShift);
  EXPECT_EQ(ui().Focus(), ui().Find(u"delete_edit"));
  EXPECT_NE(std::find(order.begin(), order.end(), ui().Find(u"delete_confirm_btn")), order.end());
}

TEST_F(DispatchTest, ShiftTabLeavesTheEditsOfTheSetPageAndTabComesBack) {
  sim().Attach("--letter E");
  Open();
  window().ShowPage(PAGE_SET_PWD);
  ASSERT_TRUE(ui().Click(u"add_first_edit"));
  ui().Key(platform::VK_TAB, ui::kModShift);
  ui::CControlUI* before = ui().Focus();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(std::u16string(before->GetName().GetData()).find(u"_edit"), std::u16string::npos);
  ui().Key(platform::VK_TAB);
  EXPECT_EQ(ui().Focus(), ui().Find(u"add_first_edit"));
}

}  // namespace
}  // namespace shell::testing
