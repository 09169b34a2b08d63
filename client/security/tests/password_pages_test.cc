// The password pages: the edit rule, Enter and Tab, setting a password with
// a hint, changing it, removing it and checking it, and what the window does
// when the drive refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "client/testing/security_fixture.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"

namespace security::testing {
namespace {

using Driver = toolkit::testing::UiDriver;

// Answers a pop-up by clicking its OK button. Tests pass it to ui().OnNextModal before the click
// that opens the pop-up, because the pop-up is opened while that click is still being handled.
void ConfirmPopup(Driver& d) { d.Click(u"btn_pop_ok1"); }

// Each test attaches an emulated drive through sim() and reaches controls by name through ui().
// Drives with a password use "abcd1234", which the checks at the end of several tests rely on.
class PasswordPagesTest : public SecurityFlowTest {
 protected:
  // An unlocked drive with a password, or one without, and its settings page
  // (the plain one unless the drive has a fingerprint sensor).
  int OpenDrive(bool withPassword, bool withSensor = false) {
    // With "--unlocked", a drive with a password starts open, so the home page and settings page
    // can be reached without the unlock page.
    std::string attach = withPassword ? "--password abcd1234 --unlocked --letter E" : "--letter E";
    if (!withSensor) attach += " --no-sensor";
    const int id = sim().Attach(attach);
    Open();
    // These checks use EXPECT rather than ASSERT so that the helper can still return the drive's
    // id after a failure.
    EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
    EXPECT_TRUE(ui().Click(u"Btn_Encrypt"));
    EXPECT_EQ(window().CurrentPage(), withPassword ? PAGE_SECURITY_ON : PAGE_SECURITY_OFF);
    return id;
  }
  // The unlock page after the drive came back locked.
  void ReplugLocked(int id) {
    // An ASSERT here returns only from this helper. The caller goes on, and its own checks then
    // report the failure. Arrival() is called only once the emulated drive reports that it is
    // locked, so the window meets the locked drive.
    ASSERT_TRUE(WaitForDriveState(id, kSecurityLocked));
    Arrival();
    ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  }
  // Returns true only if the window moves to PAGE_WAIT. A refused attempt leaves the unlock page
  // shown, and the wait ends when lost_passwd_btn is enabled, which these tests treat as the end
  // of that attempt.
  bool Unlocks(const char16_t* password) {
    TypeInto(u"login_edit", password);
    ui().Key(platform::VK_RETURN);
    RunUntil([&] {
      return window().CurrentPage() != PAGE_UNLOCK_PWD || ui().IsEnabled(u"lost_passwd_btn");
    });
    return window().CurrentPage() == PAGE_WAIT;
  }
  // Once the drive is back locked, the unlock page shows the hint after the
  // old password and opens the drive with the new one.
  void ExpectTheUnlockPageKnows(int id, const char16_t* newPassword, const std::string& hint) {
    // The old password is tried first because the hint appears in login_tip only after a failed
    // attempt. For the hint "the usual", login_tip must read Key("Unlock_Err_Hint") followed
    // directly by "the usual".
    ReplugLocked(id);
    EXPECT_FALSE(Unlocks(u"abcd1234"));
    EXPECT_EQ(ui().Text(u"login_tip").ToUtf8(), Key("Unlock_Err_Hint") + hint);
    EXPECT_TRUE(Unlocks(newPassword));
    ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
  }
};

TEST_F(PasswordPagesTest, TheEditRuleKeepsFourToSixteenPrintableCharacters) {
  OpenDrive(false);
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  ASSERT_EQ(window().CurrentPage(), PAGE_SET_PWD);
  struct Case {
    const char16_t* typed;  // into an empty edit, at once (as a paste)
    const char16_t* kept;
    bool buttonOn;
  } const cases[] = {
      {u"abc", u"abc", false},
      {u"abcd", u"abcd", true},
      {u"ab  cd", u"abcd", true},                         // spaces side by side both go
      {u"ab\u00e9c", u"abc", false},                      // a non-ASCII letter goes the same way
      {u"0123456789abcdefX", u"0123456789abcdef", true},  // the 17th is refused
  };
  auto* edit = ui().Find<ui::CEditUI>(u"add_first_edit");
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::CDuiString(c.typed).ToUtf8());
    // Before each case the edit is emptied and the button turned off. The button's state then
    // comes from this case's text alone, not from the case before.
    edit->SetText(u"");
    ui().Find(u"add_confirm_btn")->SetEnabled(false);
    TypeInto(u"add_first_edit", c.typed);
    EXPECT_EQ(ui().Text(u"add_first_edit"), ui::CDuiString(c.kept));
    // The caret is at the end even when characters were dropped: "ab  cd" loses both spaces (0x20
    // is outside 0x21..0x7E) and becomes "abcd", 4 characters, so the button is on.
    EXPECT_EQ(edit->GetCaret(), edit->GetText().GetLength());
    EXPECT_EQ(ui().IsEnabled(u"add_confirm_btn"), c.buttonOn);
  }
  // Emptying the edit leaves the button as it was.
  ui().Key('A', ui::kModCtrl);
  ui().Key(platform::VK_BACK);
  EXPECT_TRUE(ui().Text(u"add_first_edit").IsEmpty());
  EXPECT_TRUE(ui().IsEnabled(u"add_confirm_btn"));
  // The hint takes any character, up to 16.
  TypeInto(u"add_Tip_edit", u"my h\u00efnt 12345678901");
  EXPECT_EQ(ui().Text(u"add_Tip_edit"), ui::CDuiString(u"my h\u00efnt 12345678"));
}

TEST_F(PasswordPagesTest, EnterConfirmsOnlyFromTheRepeatOrHintAndOnlyWithTheButtonOn) {
  const int id = OpenDrive(false);
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  // "abc" has only three characters, so the button stays off and Enter does nothing. The tip stays
  // hidden.
  TypeInto(u"add_first_edit", u"abc");
  TypeInto(u"add_sec_edit", u"abd");
  ui().Key(platform::VK_RETURN);  // button off: nothing
  EXPECT_FALSE(ui().IsVisible(u"add_noEqual_tip"));

  // Typing appends, so the first edit becomes "abcd" and its rule turns the button on. Enter still
  // counts only in the repeat or hint edit.
  TypeInto(u"add_first_edit", u"d");  // "abcd": on
  ASSERT_TRUE(ui().IsEnabled(u"add_confirm_btn"));
  ui().Key(platform::VK_RETURN);  // in the first edit: nothing
  EXPECT_FALSE(ui().IsVisible(u"add_noEqual_tip"));

  ASSERT_TRUE(ui().Click(u"add_sec_edit"));
  // Here the confirm runs and compares "abcd" with "abd". The mismatch is reported in the tip,
  // focus stays on the repeat edit, and AP_SetPwd is never called.
  ui().Key(platform::VK_RETURN);  // the repeat differs
  EXPECT_EQ(ui().Text(u"add_noEqual_tip").ToUtf8(), Key("Pwd_Err_NoSame"));
  EXPECT_TRUE(ui().IsVisible(u"add_noEqual_tip"));
  EXPECT_EQ(ui().Focus(), ui().Find(u"add_sec_edit"));
  EXPECT_EQ(Calls(id, "AP_SetPwd"), 0);
}

// Every way of confirming a new password keeps the password rule. The
// buttons are off outside it; Enter in the change page's repeat edit confirms
// whatever the button's state, and meets the same check before the drive is
// asked. A 17th character never gets into an edit: 16 are set.
TEST_F(PasswordPagesTest, EveryWayOfConfirmingANewPasswordKeepsTheRule) {
  // With no delay, the drive that the set case waits for comes back locked at once.
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  const std::u16string typed = u"0123456789abcdefX";
  for (const bool change : {false, true}) {
    for (const bool enter : {false, true}) {
      // There are 16 passes: set or change, Enter or button, and four lengths. For 17 only
      // "0123456789abcdef" reaches the edit, so `kept` is that text and `takes` is true. For 3
      // nothing should be sent.
      for (const std::size_t length : {3u, 4u, 16u, 17u}) {
        SCOPED_TRACE(std::string(change ? "change, " : "set, ") + (enter ? "Enter, " : "button, ") +
                     std::to_string(length));
        const std::u16string next = typed.substr(0, length);
        const std::string kept = ui::CDuiString(next.substr(0, 16)).ToUtf8();
        const bool takes = length >= 4;
        // Every pass attaches its own drive and opens its own window. Both are closed and detached
        // at the end of the pass, so no pass sees the state of an earlier one.
        const int id = OpenDrive(change);
        const char* entry = change ? "AP_ChangePwd" : "AP_SetPwd";
        if (change) {
          ASSERT_TRUE(ui().Click(u"btn_manager_changePwd_n"));
          TypeInto(u"modify_Old_edit", u"abcd1234");
        } else {
          ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
        }
        TypeInto(change ? u"modify_first_edit" : u"add_first_edit", next.c_str());
        TypeInto(change ? u"modify_sec_edit" : u"add_sec_edit", next.c_str());
        // Only a change that goes through opens a pop-up, the success message, so the OK handler
        // is registered only then.
        if (change && takes) ui().OnNextModal(ConfirmPopup);
        if (enter) {
          ui().Key(platform::VK_RETURN);
        } else {
          // The click may land on a disabled button, which then does nothing. The short cases rely
          // on this.
          ui().Click(change ? u"confirm_btn" : u"add_confirm_btn");  // may be off
        }

        if (!takes) {
          EXPECT_EQ(Calls(id, entry), 0);
          EXPECT_EQ(window().CurrentPage(), change ? PAGE_CHANGE_PWD : PAGE_SET_PWD);
          // Only Enter on the change page gets past the button: it says why.
          const char16_t* tip = change ? u"noEqual_tip" : u"add_noEqual_tip";
          // On the set page Enter also needs the button, and the button is off below four
          // characters. Only Enter on the change page reaches the check, which shows Pwd_Err_Rule
          // and moves focus to the new-password edit.
          EXPECT_EQ(ui().IsVisible(tip), change && enter);
          if (change && enter) {
            EXPECT_EQ(ui().Text(tip).ToUtf8(), Key("Pwd_Err_Rule"));
            EXPECT_EQ(ui().Focus(), ui().Find(u"modify_first_edit"));
          }
          // The drive keeps what it had.
          if (change) {
            // Changing abcd1234 to itself through the bridge succeeds only if the drive still
            // holds abcd1234.
            EXPECT_TRUE(bridge().ChangePassword("abcd1234", "abcd1234", 0));
          } else {
            EXPECT_FALSE(sim().Drive(id)["password_set"].asBool());
          }
        } else if (change) {
          EXPECT_EQ(Calls(id, entry), 1);
          EXPECT_EQ(window().CurrentPage(), PAGE_SECURITY_ON);
          // Changing `kept` to itself proves the drive holds the 16-character password, not 17
          // characters.
          EXPECT_TRUE(bridge().ChangePassword(kept.c_str(), kept.c_str(), 0));
        } else {
          EXPECT_EQ(Calls(id, entry), 1);
          // After a set, the test waits for the button to come back on and for the drive to report
          // locked. Only then is the bridge's Login with `kept` expected to open it.
          ASSERT_TRUE(RunUntil([&] { return ui().IsEnabled(u"add_confirm_btn"); }));
          ASSERT_TRUE(WaitForDriveState(id, kSecurityLocked));
          bridge().RefreshSymbolTable();
          EXPECT_TRUE(bridge().Login(kept.c_str(), 0));
        }
        CloseWindow();
        ASSERT_EQ(sim().Run("detach").exit_code, 0);
      }
    }
  }
}

TEST_F(PasswordPagesTest, TabCyclesThroughTheEditsOfTheSetAndChangePages) {
  OpenDrive(true);
  struct Case {
    int page;
    std::vector<const char16_t*> order;
  } const cases[] = {
      {PAGE_SET_PWD, {u"add_first_edit", u"add_sec_edit", u"add_Tip_edit"}},
      {PAGE_CHANGE_PWD,
       {u"modify_Old_edit", u"modify_first_edit", u"modify_sec_edit", u"modify_Tip_edit"}},
  };
  for (const Case& c : cases) {
    window().ShowPage(c.page);
    ASSERT_TRUE(ui().Click(c.order.front()));
    // The index wraps with i % size, so the last Tab must bring focus back to the first edit. On
    // the set page steps 1, 2 and 3 expect add_sec_edit, add_Tip_edit, then add_first_edit.
    for (std::size_t i = 1; i <= c.order.size(); ++i) {
      ui().Key(platform::VK_TAB);
      EXPECT_EQ(ui().Focus(), ui().Find(c.order[i % c.order.size()])) << c.page << " step " << i;
    }
  }
}

TEST_F(PasswordPagesTest, ASetPasswordLocksTheDriveWhichThenOpensOnlyWithItAndShowsItsHint) {
  const int id = OpenDrive(false);
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  TypeInto(u"add_first_edit", u"n3w-pass");
  TypeInto(u"add_sec_edit", u"n3w-pass");
  TypeInto(u"add_Tip_edit", u"the usual");
  ASSERT_TRUE(ui().Click(u"add_confirm_btn"));
  // Right after the click, the window waits and the button is off. The button coming back on marks
  // the end of the set, after which the window expects the drive back.
  EXPECT_EQ(window().CurrentPage(), PAGE_WAIT);
  EXPECT_FALSE(ui().Find(u"add_confirm_btn")->IsEnabled());
  // The edits gave their text up at once.
  EXPECT_TRUE(ui().Find(u"add_first_edit")->GetText().IsEmpty());
  EXPECT_TRUE(ui().Find(u"add_sec_edit")->GetText().IsEmpty());
  ASSERT_TRUE(RunUntil([&] { return ui().Find(u"add_confirm_btn")->IsEnabled(); }));
  // The window is left expecting a drive that returns with a new password. ReplugLocked then
  // delivers that drive.
  EXPECT_EQ(peer().pendingOperation(), kPendingPasswordSet);
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "the usual");

  ExpectTheUnlockPageKnows(id, u"n3w-pass", "the usual");
}

// The recheck after setting a password finds the unlock page shown already;
// what the user has begun to type there stays.
TEST_F(PasswordPagesTest, TheRecheckAfterSettingAPasswordKeepsWhatIsTypedOnTheUnlockPage) {
  const int id = OpenDrive(false);
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  TypeInto(u"add_first_edit", u"n3w-pass");
  TypeInto(u"add_sec_edit", u"n3w-pass");
  ASSERT_TRUE(ui().Click(u"add_confirm_btn"));
  ASSERT_TRUE(RunUntil([&] { return ui().Find(u"add_confirm_btn")->IsEnabled(); }));
  ReplugLocked(id);
  TypeInto(u"login_edit", u"n3w");
  // Advancing 5000 ms fires the recheck. It finds PAGE_UNLOCK_PWD shown already and leaves the
  // partly typed "n3w" in place.
  ui().Advance(std::chrono::milliseconds(5000));  // the recheck's timer
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(ui().Text(u"login_edit"), ui::CDuiString(u"n3w"));
}

TEST_F(PasswordPagesTest, AChangedPasswordAndHintAreTheOnesTheUnlockPageKnows) {
  const int id = OpenDrive(true);
  ASSERT_TRUE(ui().Click(u"btn_manager_changePwd_n"));
  ASSERT_EQ(window().CurrentPage(), PAGE_CHANGE_PWD);
  TypeInto(u"modify_Old_edit", u"abcd1234");
  TypeInto(u"modify_first_edit", u"second-1");
  TypeInto(u"modify_sec_edit", u"second-1");
  TypeInto(u"modify_Tip_edit", u"number two");
  // The handler is registered before the click because the success pop-up appears during it.
  // Popups() must then hold exactly that one message.
  ui().OnNextModal(ConfirmPopup);
  ASSERT_TRUE(ui().Click(u"confirm_btn"));
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Pwd_Modify_Success")});
  EXPECT_EQ(window().CurrentPage(), PAGE_SECURITY_ON);
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "number two");

  // Detaching and attaching the drive brings it back locked, which ExpectTheUnlockPageKnows waits
  // for.
  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  ExpectTheUnlockPageKnows(id, u"second-1", "number two");
}

TEST_F(PasswordPagesTest, AChangeThatCannotBeMadeSaysWhyAndLeavesTheDriveAsItWas) {
  const int id = OpenDrive(true);
  // A known hint is written first, so the end of the test can show that no case changed it.
  ASSERT_TRUE(WritePasswordHint(bridge(), "old hint", 0));
  struct Case {
    const char* name;
    const char16_t* current;
    const char16_t* next;
    const char16_t* repeat;
    const char16_t* hint;
    const char16_t* errorLabel;  // null: a pop-up says it
    const char* text;
    // Only "wrong current" reaches the drive. "Short current" fails the length rule first,
    // "Second-1" differs from "second-1" by case, and "is SECOND-1!" contains the new password
    // regardless of case, so a pop-up reports it.
    bool driveAsked;
  } const cases[] = {
      {"short current", u"abc", u"second-1", u"second-1", u"", u"oldPwdErro_tip", "Pwd_Err_Rule",
       false},
      {"repeat differs", u"abcd1234", u"second-1", u"Second-1", u"", u"noEqual_tip",
       "Pwd_Err_NoSame", false},
      {"hint holds it", u"abcd1234", u"second-1", u"second-1", u"is SECOND-1!", nullptr,
       "Pwd_Err_HintHasPassword", false},
      {"wrong current", u"wrong-pw", u"second-1", u"second-1", u"", u"oldPwdErro_tip",
       "Pwd_Err_PwdErr", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reopens the page and clears the trace, so Popups() shows only this case's
    // messages. AP_ChangePwd calls are counted from `before`, so each case is counted on its own.
    window().ShowPage(PAGE_CHANGE_PWD);
    ClearTrace();
    const int before = Calls(id, "AP_ChangePwd");
    TypeInto(u"modify_Old_edit", c.current);
    TypeInto(u"modify_first_edit", c.next);
    TypeInto(u"modify_sec_edit", c.repeat);
    TypeInto(u"modify_Tip_edit", c.hint);
    if (!c.errorLabel) ui().OnNextModal(ConfirmPopup);
    ASSERT_TRUE(ui().Click(u"confirm_btn"));
    EXPECT_EQ(window().CurrentPage(), PAGE_CHANGE_PWD);
    if (c.errorLabel) {
      EXPECT_EQ(ui().Text(c.errorLabel).ToUtf8(), Key(c.text));
      EXPECT_TRUE(ui().IsVisible(c.errorLabel));
    } else {
      EXPECT_EQ(Popups(), std::vector<std::string>{Key(c.text)});
    }
    EXPECT_EQ(Calls(id, "AP_ChangePwd") - before, c.driveAsked ? 1 : 0);
  }
  // After all four cases the drive still opens with abcd1234 and keeps its old hint.
  EXPECT_TRUE(bridge().ChangePassword("abcd1234", "abcd1234", 0));
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "old hint");
}

TEST_F(PasswordPagesTest, RemovingAsksForTheRightPasswordAndBringsTheDriveBackWithoutOne) {
  const int id = OpenDrive(true);
  ASSERT_TRUE(ui().Click(u"Btn_SafePwd_mode_n"));
  ASSERT_EQ(window().CurrentPage(), PAGE_REMOVE_PWD);
  TypeInto(u"delete_edit", u"wrong-pw");
  ASSERT_TRUE(ui().Click(u"delete_confirm_btn"));
  EXPECT_EQ(ui().Text(u"delete_erro_tip").ToUtf8(), Key("Pwd_Err_PwdErr"));
  // A wrong password empties the edit and turns the button off, and the drive keeps its password.
  EXPECT_TRUE(ui().Text(u"delete_edit").IsEmpty());
  EXPECT_FALSE(ui().IsEnabled(u"delete_confirm_btn"));
  EXPECT_EQ(sim().Drive(id)["password_set"].asBool(), true);

  TypeInto(u"delete_edit", u"abcd1234");
  // Enter confirms from this edit. The window waits, the removal is recorded as pending, and the
  // arrival of the drive without a password leads to the home page.
  ui().Key(platform::VK_RETURN);
  EXPECT_EQ(window().CurrentPage(), PAGE_WAIT);
  ASSERT_TRUE(RunUntil([&] { return ui().IsEnabled(u"delete_confirm_btn"); }));
  EXPECT_EQ(peer().pendingOperation(), kPendingPasswordRemoved);
  ASSERT_TRUE(WaitForDriveState(id, kSecurityNoPassword));
  Arrival();
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
}

TEST_F(PasswordPagesTest, TheCheckPageLeadsWhereItWasOpenedFor) {
  const int id = OpenDrive(true, /*withSensor=*/true);
  // With no fingers enrolled, switching fingerprint unlock on leads to PAGE_FP_SETUP.
  peer().fingerList().clear();
  struct Case {
    CheckAction action;
    const char16_t* password;
    int page;
    bool fpUnlockAfter;
  } const cases[] = {
      {CheckAction::kToggleFingerprintUnlock, u"wrong-pw", PAGE_CHECK_PWD, false},
      // Off: switched on, no finger yet.
      {CheckAction::kToggleFingerprintUnlock, u"abcd1234", PAGE_FP_SETUP, true},
      // On: switched off.
      {CheckAction::kToggleFingerprintUnlock, u"abcd1234", PAGE_SECURITY_ON, false},
      {CheckAction::kManageFingerprints, u"abcd1234", PAGE_FP_MANAGE, false},
  };
  // The cases depend on their order. The second switches fingerprint unlock on, and the third,
  // with the same action, switches it off. Every case, including the refused one, leaves
  // Check_edit empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::CDuiString(c.password).ToUtf8() + " action " +
                 std::to_string(static_cast<int>(c.action)));
    peer().checkAction() = c.action;
    window().ShowPage(PAGE_CHECK_PWD);
    TypeInto(u"Check_edit", c.password);
    ui().Key(platform::VK_RETURN);
    EXPECT_EQ(window().CurrentPage(), c.page);
    EXPECT_EQ(sim().Drive(id)["fp_unlock"].asBool(), c.fpUnlockAfter);
    EXPECT_TRUE(ui().Find(u"Check_edit")->GetText().IsEmpty());
    if (c.page == PAGE_CHECK_PWD) {
      EXPECT_EQ(ui().Text(u"Check_Errortip").ToUtf8(), Key("Pwd_Err_PwdErr"));
    }
  }
  EXPECT_TRUE(bridge().ChangePassword("abcd1234", "abcd1234", 0));
}

TEST_F(PasswordPagesTest, ADriveThatRefusesTheChangeIsSaidAndTheSettingsPageComesBack) {
  const int id = OpenDrive(false);
  ASSERT_TRUE(WritePasswordHint(bridge(), "kept", 0));

  // A hint that gives the password away never reaches the drive.
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  TypeInto(u"add_first_edit", u"n3w-pass");
  TypeInto(u"add_sec_edit", u"n3w-pass");
  // "N3W-PASS" contains the password regardless of case, so the window refuses it with a pop-up
  // and the drive is never asked.
  TypeInto(u"add_Tip_edit", u"N3W-PASS");
  ui().OnNextModal(ConfirmPopup);
  ASSERT_TRUE(ui().Click(u"add_confirm_btn"));
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Pwd_Err_HintHasPassword")});
  EXPECT_EQ(window().CurrentPage(), PAGE_SET_PWD);
  EXPECT_EQ(Calls(id, "AP_SetPwd"), 0);

  // The drive refuses the password.
  Fail("AP_SetPwd");
  // The hint is changed to "other" so that the hint check passes and the failing AP_SetPwd is
  // reached. The refusal arrives after the click, so the test waits for its pop-up.
  ui().Find<ui::CEditUI>(u"add_Tip_edit")->SetText(u"other");
  ClearTrace();
  ui().OnNextModal(ConfirmPopup);
  ASSERT_TRUE(ui().Click(u"add_confirm_btn"));
  ASSERT_TRUE(RunUntil([&] { return !Popups().empty(); }));
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Pwd_Err_DriveRefused")});
  // After the refusal the settings page comes back with the button on, and the drive keeps its
  // state and the hint "kept".
  EXPECT_EQ(window().CurrentPage(), PAGE_SECURITY_OFF);
  EXPECT_TRUE(ui().Find(u"add_confirm_btn")->IsEnabled());
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityNoPassword);
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "kept");
  Fail("clear");

  // A chip reset the drive ignores: the recheck leaves the wait page.
  Fail("JMChipRstEx");
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  TypeInto(u"add_first_edit", u"n3w-pass");
  TypeInto(u"add_sec_edit", u"n3w-pass");
  // AP_SetPwd succeeds, but the drive ignores the chip reset and never comes back locked. The
  // window stays on PAGE_WAIT until the 5000 ms recheck sends it home.
  ASSERT_TRUE(ui().Click(u"add_confirm_btn"));
  ASSERT_TRUE(RunUntil([&] { return ui().Find(u"add_confirm_btn")->IsEnabled(); }));
  EXPECT_EQ(window().CurrentPage(), PAGE_WAIT);
  ui().Advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
  Fail("clear");
}

TEST_F(PasswordPagesTest, ADriveThatKeepsItsPasswordOnRemovalIsSaid) {
  const int id = OpenDrive(true);
  // A failing removal call makes the drive refuse to drop its password. The window says so,
  // returns to PAGE_SECURITY_ON, turns the button back on, and leaves the password set.
  Fail("AP_EraseSecurityInfoSafeMode");
  ASSERT_TRUE(ui().Click(u"Btn_SafePwd_mode_n"));
  TypeInto(u"delete_edit", u"abcd1234");
  ui().OnNextModal(ConfirmPopup);
  ASSERT_TRUE(ui().Click(u"delete_confirm_btn"));
  ASSERT_TRUE(RunUntil([&] { return !Popups().empty(); }));
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Pwd_Err_DriveRefused")});
  EXPECT_EQ(window().CurrentPage(), PAGE_SECURITY_ON);
  EXPECT_TRUE(ui().IsEnabled(u"delete_confirm_btn"));
  EXPECT_EQ(sim().Drive(id)["password_set"].asBool(), true);
}

}  // namespace
}  // namespace security::testing
