// The security settings pages, the forgotten-password erase and format, and
// safe removal; with two drives attached, every flow acts on the one shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/testing/security_fixture.h"
#include "common/bridge/bridge_api.h"

namespace security::testing {
namespace {

namespace fs = std::filesystem;
using Driver = toolkit::testing::UiDriver;

void ConfirmPopup(Driver& d) { d.Click(u"btn_pop_ok1"); }

// Waits of the erase worker that pass at once (a millisecond each), for the
// drive that never comes back. Used from the worker's thread only.
class QuickClock final : public platform::Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void SleepFor(Duration) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

class SettingsAndEraseTest : public SecurityFlowTest {
 protected:
  void TearDown() override {
    // A detached worker of this test must be done with the bridge first.
    EXPECT_TRUE(RunUntil([&] { return bridge().formatBusy.load() == 0; }));
    SecurityFlowTest::TearDown();
  }
  static void PutFile(const Json::Value& drive, const std::string& name) {
    std::ofstream(drive["volume"].asString() + "/" + name) << "data";
  }
  static bool HasFile(const Json::Value& drive, const std::string& name) {
    return fs::exists(drive["volume"].asString() + "/" + name);
  }
  // From the unlock page to a started erase.
  void StartErase() {
    ASSERT_TRUE(ui().Click(u"lost_passwd_btn"));
    ASSERT_EQ(window().CurrentPage(), PAGE_FORGOT);
    ASSERT_TRUE(ui().Click(u"formatting_btn"));
    ASSERT_EQ(window().CurrentPage(), PAGE_WARNING);
    ASSERT_TRUE(ui().Click(u"warning_btn"));
  }
  bool Finished() {
    return RunUntil([&] { return ui().Find(u"warning_btn")->IsEnabled(); },
                    std::chrono::seconds(30));
  }
};

TEST_F(SettingsAndEraseTest, TheSettingsPageAndItsSwitchFollowTheDrivesState) {
  struct Case {
    const char* attach;
    const char* fault;  // a failing entry, or null
    int settings;       // the page "Btn_Encrypt" opens
    const char16_t* modeSwitch;
    int passwordPage;  // the page the switch opens
  } const cases[] = {
      {"--letter E", nullptr, PAGE_SECURITY_OFF, u"Btn_manage_setPwd", PAGE_SET_PWD},
      // Without a fingerprint sensor the page has no fingerprint controls.
      {"--password abcd1234 --unlocked --letter E --no-sensor", nullptr, PAGE_SECURITY_ON,
       u"Btn_SafePwd_mode_n", PAGE_REMOVE_PWD},
      // A state that cannot be read: nothing moves.
      {"--letter E", "AP_GetSecurityStatus", PAGE_HOME, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attach);
    const int id = sim().Attach(c.attach);
    Open();
    ASSERT_EQ(window().CurrentPage(), PAGE_HOME);
    if (c.fault) Fail(c.fault);
    ASSERT_TRUE(ui().Click(u"Btn_Encrypt"));
    EXPECT_EQ(window().CurrentPage(), c.settings);
    EXPECT_EQ(window().shared().capacityRefreshOn.load(), 0);
    if (c.settings == PAGE_SECURITY_ON) {
      EXPECT_FALSE(ui().IsVisible(u"Btn_SafeFP_mode"));
      EXPECT_FALSE(ui().IsVisible(u"btn_manage_fp"));
    }
    if (c.modeSwitch) {
      ASSERT_TRUE(ui().Click(c.modeSwitch));
      EXPECT_EQ(window().CurrentPage(), c.passwordPage);
    }
    CloseWindow();
    Fail("clear");
    ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  }
}

TEST_F(SettingsAndEraseTest, AForgottenPasswordErasesPartitionsAndFormatsTheDrive) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  PutFile(sim().Drive(id), "secret.txt");
  Open();
  // Cancelling on the warning page touches nothing.
  ASSERT_TRUE(ui().Click(u"lost_passwd_btn"));
  ASSERT_TRUE(ui().Click(u"formatting_btn"));
  ASSERT_TRUE(ui().Click(u"warning_back_btn"));
  EXPECT_EQ(window().CurrentPage(), PAGE_FORGOT);
  ASSERT_TRUE(ui().Click(u"back_Main_btn"));
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(Calls(id, "AP_EraseSecurityInfo"), 0);

  StartErase();
  EXPECT_FALSE(ui().IsEnabled(u"warning_btn"));
  EXPECT_FALSE(ui().IsEnabled(u"closebtn"));
  EXPECT_EQ(peer().pendingOperation(), kPendingErase);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
  EXPECT_TRUE(ui().IsEnabled(u"closebtn"));
  const Json::Value drive = sim().Drive(id);
  EXPECT_EQ(drive["state"].asInt(), kSecurityNoPassword);
  EXPECT_TRUE(drive["formatted"].asBool());
  EXPECT_EQ(drive["label"].asString(), "ORLU QX500");
  EXPECT_FALSE(HasFile(drive, "secret.txt"));
  EXPECT_TRUE(Popups().empty());
}

// What a failed run left is what the user is told. A drive that refused the
// erase is as it was; after any later step it has lost its password and data
// and has no file system, which is said with the offer to format it.
TEST_F(SettingsAndEraseTest, EachFailingStepIsSaidForWhatItLeftAndFreesThePage) {
  struct Case {
    const char* fault;
    bool erased;
    int page;
  } const cases[] = {
      {"AP_EraseSecurityInfo", false, PAGE_UNLOCK_PWD},
      // The drive never restarts: the wait for it runs out.
      {"JMChipRstEx", true, PAGE_HOME},
      {"AP_DiskPartition", true, PAGE_HOME},
      {"AP_FormatDisk", true, PAGE_HOME},
  };
  QuickClock quick;
  // One window throughout (a closed window leaves its quit in the loop).
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const int id = sim().Attach("--password abcd1234 --letter E");
    PutFile(sim().Drive(id), "secret.txt");
    Arrival();
    ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
    Fail(c.fault);
    if (std::string(c.fault) == "JMChipRstEx") bridge().SetClock(quick);
    ClearTrace();
    // Declined: the drive is left as it is. A pop-up of the other kind fails
    // the test and is closed all the same.
    ui().OnNextModal([&](Driver& d) {
      if (d.Click(c.erased ? u"btn_pop_canel" : u"btn_pop_ok1")) return;
      ADD_FAILURE() << "not the pop-up expected";
      if (!d.Click(u"btn_pop_ok1")) d.Click(u"btn_pop_ok");
    });
    StartErase();
    ASSERT_TRUE(Finished());
    bridge().SetClock(platform::Clock::Real());
    EXPECT_EQ(Popups(), std::vector<std::string>{
                            Key(c.erased ? "Format_ErasedFormatAgain" : "Format_Faild")});
    EXPECT_TRUE(ui().IsEnabled(u"closebtn"));
    ASSERT_TRUE(WaitForDriveState(id, c.erased ? kSecurityNoPassword : kSecurityLocked));
    const Json::Value drive = sim().Drive(id);
    EXPECT_EQ(HasFile(drive, "secret.txt"), !c.erased);
    EXPECT_EQ(drive["formatted"].asBool(), !c.erased);
    EXPECT_EQ(window().CurrentPage(), c.page);
    // Declined stays declined while the drive stays: no second question.
    ASSERT_TRUE(ui().Click(u"title_logo"));
    EXPECT_EQ(Popups().size(), 1u);
    // Nothing waits for the drive any more: unplugging it now is no drive.
    EXPECT_EQ(peer().pendingOperation(), kPendingNone);
    Fail("clear");
    ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
    Removal();
    EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  }
}

// The drive the erase left without a file system is asked about again when it
// is shown again, and the format runs on that drive alone with the erase's
// rules: the wait page, the close button held, device events held off, and
// a failure said again rather than a half-done drive shown as ready.
TEST_F(SettingsAndEraseTest, AnErasedDriveWithoutFileSystemIsFormattedFromTheWindow) {
  const int id = sim().Attach("--password abcd1234 --letter E --size 500107862016");
  const int other = sim().Attach("--password other-pw --unlocked --letter F --symbol second-drive");
  PutFile(sim().Drive(other), "keep.txt");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  // The erase's format fails, and so does the first format asked for later.
  Fail("AP_FormatDisk --times 2");
  ui().OnNextModal([](Driver& d) { d.Click(u"btn_pop_canel"); });
  StartErase();
  ASSERT_TRUE(Finished());
  ASSERT_FALSE(sim().Drive(id)["formatted"].asBool());

  // Unplugged and plugged in again: asked again, confirmed, failed, said.
  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  Removal();
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  ASSERT_TRUE(WaitForDriveState(id, kSecurityNoPassword));
  ClearTrace();
  ui().OnNextModal([](Driver& d) { d.Click(u"btn_pop_ok"); });
  ui().OnNextModal([](Driver& d) { d.Click(u"btn_pop_ok"); });
  Arrival();
  ASSERT_TRUE(RunUntil([&] { return ui().IsEnabled(u"closebtn"); }, std::chrono::seconds(30)));
  EXPECT_EQ(Popups(), (std::vector<std::string>{Key("Format_NotFormatted"),
                                                Key("Format_ErasedFormatAgain")}));
  const std::vector<int> pages = PagesShown();
  EXPECT_EQ(std::count(pages.begin(), pages.end(), PAGE_WAIT), 2);

  const Json::Value drive = sim().Drive(id);
  EXPECT_TRUE(drive["formatted"].asBool());
  EXPECT_EQ(drive["label"].asString(), "ORLU QX500");
  EXPECT_EQ(drive["state"].asInt(), kSecurityNoPassword);
  EXPECT_EQ(Calls(id, "AP_EraseSecurityInfo"), 1);
  EXPECT_EQ(Calls(id, "AP_FormatDisk"), 3);
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
  EXPECT_EQ(ui().Text(u"TotalSize"), u"0.00 used of 465.76GB");
  EXPECT_EQ(peer().pendingOperation(), kPendingNone);
  EXPECT_EQ(window().shared().reenumerationWait.load(), 0);
  // The other drive was never touched.
  EXPECT_TRUE(HasFile(sim().Drive(other), "keep.txt"));
  for (const char* entry : {"AP_EraseSecurityInfo", "AP_DiskPartition", "AP_FormatDisk"}) {
    EXPECT_EQ(Calls(other, entry), 0) << entry;
  }
}

// The drive restarts after the erase in however long it takes; one that is
// back before the wait's first look was never seen gone from the listing.
TEST_F(SettingsAndEraseTest, TheEraseFinishesHoweverQuicklyTheDriveComesBack) {
  Open();
  for (const int delayMs : {0, 100, 300, 2500}) {
    SCOPED_TRACE(::testing::Message() << delayMs << " ms");
    ASSERT_EQ(sim().Run({"reenumerate-delay", std::to_string(delayMs)}).exit_code, 0);
    const int id = sim().Attach("--password abcd1234 --letter E");
    PutFile(sim().Drive(id), "secret.txt");
    Arrival();
    ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
    ClearTrace();
    StartErase();
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
    const Json::Value drive = sim().Drive(id);
    EXPECT_EQ(drive["state"].asInt(), kSecurityNoPassword);
    EXPECT_TRUE(drive["formatted"].asBool());
    EXPECT_FALSE(HasFile(drive, "secret.txt"));
    ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
    Removal();
  }
}

// The erase may wait a minute for the drive, longer than the client stays
// without one; closing then would free what the worker uses and leave the
// drive erased and unformatted.
TEST_F(SettingsAndEraseTest, NoAutoExitWhileTheEraseWaitsForTheDrive) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  ASSERT_EQ(sim().Run("reenumerate-delay 600000").exit_code, 0);
  Open();
  StartErase();
  ASSERT_TRUE(RunUntil([&] { return !sim().Drive(id)["present"].asBool(); }));
  Removal();
  ASSERT_EQ(window().shared().noDrive.load(), 1);
  platform::ManualClock& clock = threadClock();
  for (int second = 0; second < 40; ++second) {
    const int begun = clock.SleepsBegun();
    ASSERT_TRUE(RunUntil([&] { return clock.Sleepers() > 0; }));
    clock.Advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(RunUntil([&] { return clock.SleepsBegun() > begun || !IsOpen(); }));
  }
  ui().RunPending();
  ASSERT_TRUE(IsOpen());
  EXPECT_TRUE(ui().ModalLog().empty());
  // The drive comes back: the erase ends as it should.
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
  EXPECT_TRUE(sim().Drive(id)["formatted"].asBool());
  EXPECT_EQ(window().shared().reenumerationWait.load(), 0);
}

TEST_F(SettingsAndEraseTest, ADriveThatNeverComesBackEndsTheWaitWithTheFailure) {
  QuickClock quick;
  bridge().SetClock(quick);
  sim().Attach("--password abcd1234 --letter E");
  ASSERT_EQ(sim().Run("reenumerate-delay 600000").exit_code, 0);
  Open();
  ui().OnNextModal(ConfirmPopup);
  StartErase();
  ASSERT_TRUE(Finished());
  // Erased, and not there to format: its return brings the question.
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Format_ErasedReconnect")});
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  bridge().SetClock(platform::Clock::Real());
}

TEST_F(SettingsAndEraseTest, WithTwoDrivesTheFlowsActOnTheOneShownOnly) {
  const int shown = sim().Attach("--password abcd1234 --letter E");
  const int other = sim().Attach("--password other-pw --unlocked --letter F --symbol second-drive");
  PutFile(sim().Drive(other), "keep.txt");
  Open();
  ASSERT_EQ(window().records().size(), 2u);
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);

  // A wrong unlock and the erase reach the drive shown, never the other.
  TypeInto(u"login_edit", u"other-pw");
  ui().Key(platform::VK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return ui().IsEnabled(u"lost_passwd_btn"); }));
  EXPECT_EQ(Calls(shown, "AP_Login"), 1);
  StartErase();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(sim().Drive(shown)["state"].asInt(), kSecurityNoPassword);
  const Json::Value kept = sim().Drive(other);
  EXPECT_EQ(kept["state"].asInt(), kSecurityUnlocked);
  EXPECT_TRUE(kept["password_set"].asBool());
  EXPECT_TRUE(HasFile(kept, "keep.txt"));
  for (const char* entry :
       {"AP_Login", "AP_EraseSecurityInfo", "AP_DiskPartition", "AP_FormatDisk", "JMChipRstEx"}) {
    EXPECT_EQ(Calls(other, entry), 0) << entry;
  }
}

// Another device of the bridge is not ours to eject, and its being busy
// must not keep our drive attached; ours being busy is said.
TEST_F(SettingsAndEraseTest, SafeRemovalEjectsOurDriveOnlyWhateverTheOtherDevicesDo) {
  struct Case {
    const char* name;
    bool otherBusy;
    bool oursBusy;
    const char* text;
  } const cases[] = {
      {"another device busy", true, false, "OtherAlert_RemoveSafely"},
      {"our drive busy", false, true, "OtherAlert_FailedRemoveInUse"},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int other = sim().Attach("--product \"Other Disk\" --letter F --no-sensor");
    const int ours = sim().Attach("--letter E");
    const int busy = c.otherBusy ? other : ours;
    ASSERT_EQ(sim().Run({"in-use", std::to_string(busy), "on"}).exit_code, 0);
    Arrival();
    ClearTrace();
    ui().OnNextModal(ConfirmPopup);
    ASSERT_TRUE(ui().Click(u"safeRemove"));
    EXPECT_EQ(Popups(), std::vector<std::string>{Key(c.text)});
    EXPECT_EQ(Calls(other, "JMSafeRemoveEx"), 0);
    EXPECT_TRUE(sim().Drive(other)["attached"].asBool());
    EXPECT_EQ(sim().Drive(ours)["attached"].asBool(), c.oursBusy);
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
    Removal();
  }
}

TEST_F(SettingsAndEraseTest, SafeRemovalSaysWhetherTheDriveMayBeUnplugged) {
  Open();
  struct Case {
    const char* attach;  // null: no drive
    bool inUse;
    const char* text;
    bool attachedAfter;
  } const cases[] = {
      {nullptr, false, "OtherAlert_RemoveSafely", false},
      {"--letter E", false, "OtherAlert_RemoveSafely", false},
      {"--letter E", true, "OtherAlert_FailedRemoveInUse", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attach ? c.attach : "no drive");
    const int id = c.attach ? sim().Attach(c.attach) : -1;
    if (c.inUse) {
      ASSERT_EQ(sim().Run({"in-use", std::to_string(id), "on"}).exit_code, 0);
    }
    ClearTrace();
    ui().OnNextModal(ConfirmPopup);
    ASSERT_TRUE(ui().Click(u"safeRemove"));
    EXPECT_EQ(Popups(), std::vector<std::string>{Key(c.text)});
    if (id >= 0) {
      EXPECT_EQ(Calls(id, "JMSafeRemoveEx"), 1);
      EXPECT_EQ(sim().Drive(id)["attached"].asBool(), c.attachedAfter);
      ASSERT_EQ(sim().Run("detach").exit_code, 0);
    }
  }
}

}  // namespace
}  // namespace security::testing
