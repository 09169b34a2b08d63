// The main window's spine against the emulated drive: the page for each drive
// state, device events, the recheck timer, the refusal of a third drive, the
// auto-exit and the end of the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "client/presentation/display_mode.h"
#include "client/shell/window_messages.h"
#include "client/testing/main_window_fixture.h"
#include "platform/letter_map.h"
#include "platform/message_loop.h"

namespace shell::testing {
namespace {

using drivesim::testing::DriveSim;

TEST_F(MainWindowTest, TheFirstPageFitsTheDrivesState) {
  struct Case {
    const char* attach;  // null: no drive
    const char* fault;   // a failing entry of the library, or null
    int page;
    int noDrive;
  } const cases[] = {
      {nullptr, nullptr, PAGE_DISCONNECTED, 1},
      {"--password abcd1234 --letter E", nullptr, PAGE_UNLOCK_PWD, 0},
      {"--password abcd1234 --unlocked --letter E", nullptr, PAGE_HOME, 0},
      {"--letter E", nullptr, PAGE_HOME, 0},
      // A state that cannot be read shows no drive, but a drive is there.
      {"--letter E", "AP_GetSecurityStatus", PAGE_DISCONNECTED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attach ? c.attach : "no drive");
    if (c.attach) sim().Attach(c.attach);
    if (c.fault) {
      ASSERT_EQ(sim().Run(std::string("fail ") + c.fault).exit_code, 0);
    }
    Open();
    EXPECT_EQ(window().CurrentPage(), c.page);
    EXPECT_EQ(window().shared().noDrive.load(), c.noDrive);
    EXPECT_EQ(PagesShown().back(), c.page);
    CloseWindow();
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
    ASSERT_EQ(sim().Run("fail clear").exit_code, 0);
  }
}

TEST_F(MainWindowTest, AThirdDriveIsRefusedAndConfirmingEndsTheClientWithMinusOne) {
  for (const char* letter : {"E", "F", "G"}) sim().Attach(std::string("--letter ") + letter);
  ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok1"); });
  Open();
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  EXPECT_EQ(ui().ModalLog(), std::vector<std::string>{"PopMsgDailog"});
  const std::vector<std::string> trace = Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(),
                      "popup More than one ORLU SSD is connected. Please connect only one drive at "
                      "a time."),
            trace.end());
  EXPECT_EQ(ui().loop().PendingQuit(), -1);
  EXPECT_EQ(window().shared().noDrive.load(), 0);
}

TEST_F(MainWindowTest, ArrivalAndRemovalFollowTheDrive) {
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  const int id = sim().Attach("--password abcd1234 --letter E");
  unlockFailures() = security::UnlockFailureCount(5);
  Arrival();
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(unlockFailures().count(), 0);
  EXPECT_EQ(window().shared().noDrive.load(), 0);
  EXPECT_EQ(uiClock().sleeps, std::vector<int>{1500});  // the volume mounts meanwhile

  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  Removal();
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  EXPECT_EQ(window().shared().noDrive.load(), 1);
}

// After an unlock the arrival waits for the volume only until the drive is
// back open with it; a volume that does not come, or a drive back locked,
// keeps the whole 1500 ms.
TEST_F(MainWindowTest, AfterAnUnlockTheArrivalWaitsOnlyUntilTheVolumeIsThere) {
  struct Case {
    const char* what;
    bool unlock;
    bool volumeMounted;
    int page;
    int waitedMs;
  } const cases[] = {
      {"open, its volume there", true, true, PAGE_HOME, 0},
      {"open, no volume mounted", true, false, PAGE_HOME, 1500},
      {"back locked", false, true, PAGE_UNLOCK_PWD, 1500},
  };
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = sim().Attach("--password abcd1234 --letter E");
    const std::string letter = platform::LetterMapDir() + "/E";
    Open();
    ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
    if (c.unlock) {
      ASSERT_TRUE(bridge().Login("abcd1234", peer().currentDriveIndex()));
      ASSERT_TRUE(DriveSim::WaitUntil([&] {
        const Json::Value drive = sim().Drive(id);
        return drive["state"].asInt() == 2 && drive["present"].asBool() &&
               std::filesystem::is_symlink(letter);
      }));
    }
    // The letter stays listed; only the volume behind it is not mounted.
    if (!c.volumeMounted) std::filesystem::remove(letter);
    bridge().unlockSettling.store(1);
    uiClock().sleeps.clear();
    Arrival();
    EXPECT_EQ(window().CurrentPage(), c.page);
    const std::vector<int>& sleeps = uiClock().sleeps;
    EXPECT_EQ(std::accumulate(sleeps.begin(), sleeps.end(), 0), c.waitedMs);
    EXPECT_EQ(bridge().unlockSettling.load(), 0);
    CloseWindow();
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
  }
}

TEST_F(MainWindowTest, DeviceEventsWaitWhileTheDriveIsBusy) {
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_HOME);

  // An erase under way: neither removal nor arrival changes the page.
  window().ShowPage(PAGE_WARNING);
  bridge().formatBusy.store(1);
  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  Removal();
  EXPECT_EQ(window().CurrentPage(), PAGE_WARNING);
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  Arrival();
  EXPECT_EQ(window().CurrentPage(), PAGE_WARNING);
  bridge().formatBusy.store(0);

  // An unlock settling: the removal of the locked volume shows the wait
  // page once, the arrival then the page for the new state.
  peer().pendingOperation() = kPendingUnlock;
  bridge().unlockSettling.store(1);
  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  Removal();
  EXPECT_EQ(window().CurrentPage(), PAGE_WAIT);
  EXPECT_EQ(peer().pendingOperation(), kPendingNone);
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  Arrival();
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);  // it came back locked
  EXPECT_EQ(bridge().unlockSettling.load(), 0);
}

TEST_F(MainWindowTest, WithTwoDrivesTheRemovalOfOneKeepsTheOtherUnlessAnUnlockSettles) {
  const int first = sim().Attach("--letter E");
  // Only a symbol with a separator before its last character gets a device
  // item; two such drives are refused like three.
  sim().Attach("--password abcd1234 --letter F --symbol second-drive");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_HOME);
  ASSERT_EQ(window().records().size(), 2u);

  bridge().unlockSettling.store(1);
  peer().pendingOperation() = kPendingUnlock;
  ClearTrace();
  ASSERT_EQ(sim().Run({"detach", std::to_string(first)}).exit_code, 0);
  Removal();
  // Settling: no refresh, the wait page, and the flags cleared.
  EXPECT_EQ(PagesShown(), std::vector<int>{PAGE_WAIT});
  EXPECT_EQ(bridge().unlockSettling.load(), 0);
  EXPECT_EQ(peer().pendingOperation(), kPendingNone);

  Removal();  // another volume went: the remaining drive's page
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  // A drive is still attached: the auto-exit must not count this time.
  EXPECT_EQ(window().shared().noDrive.load(), 0);
}

// Another device of the bridge listed before our drive: its leaving and
// coming back move our drive between slots, and the page must stay the one
// of our drive's state (where the password and erase actions go).
TEST_F(MainWindowTest, AnotherDeviceComingAndGoingLeavesOurDriveShown) {
  const int other = sim().Attach("--product OTHER --letter F --no-sensor");
  sim().Attach("--password abcd1234 --letter E");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  ASSERT_EQ(peer().currentDriveIndex(), 1);

  ASSERT_EQ(sim().Run({"detach", std::to_string(other)}).exit_code, 0);
  Removal();
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(peer().currentDriveIndex(), 0);

  ASSERT_EQ(sim().Run({"attach", std::to_string(other)}).exit_code, 0);
  Arrival();
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(peer().currentDriveIndex(), 1);
  EXPECT_EQ(bridge().GetDriveSecurityState(peer().currentDriveIndex()), kSecurityLocked);
}

// A USB stick of another product is no drive of ours: the client still
// counts the time without one.
TEST_F(MainWindowTest, OnlyOurDrivesArrivingEndTheTimeWithoutADrive) {
  Open();
  ASSERT_EQ(window().shared().noDrive.load(), 1);
  sim().Attach("--product OTHER --letter F --no-sensor");
  Arrival();
  EXPECT_EQ(window().shared().noDrive.load(), 1);
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  sim().Attach("--letter E");
  Arrival();
  EXPECT_EQ(window().shared().noDrive.load(), 0);
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
}

TEST_F(MainWindowTest, TheRecheckTimerRefreshesOnlyTheWaitingPages) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  // The drive opened, but no device event came.
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  ASSERT_TRUE(bridge().Login("abcd1234", peer().currentDriveIndex()));
  ASSERT_TRUE(DriveSim::WaitUntil([&] { return sim().Drive(id)["state"].asInt() == 2; }));
  peer().pendingOperation() = kPendingUnlock;
  window().ShowPage(PAGE_WAIT);
  window().SetTimer(TIMER_STATE_RECHECK, 5000);
  ui().Advance(std::chrono::milliseconds(4999));
  EXPECT_EQ(window().CurrentPage(), PAGE_WAIT);
  ui().Advance(std::chrono::milliseconds(1));
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
  EXPECT_EQ(peer().pendingOperation(), kPendingNone);

  // Once only, and never on a page the user chose.
  window().ShowPage(PAGE_ABOUT);
  ui().Advance(std::chrono::milliseconds(10000));
  EXPECT_EQ(window().CurrentPage(), PAGE_ABOUT);
  window().SetTimer(TIMER_STATE_RECHECK, 5000);
  ui().Advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(window().CurrentPage(), PAGE_ABOUT);
}

TEST_F(MainWindowTest, TwoDrivesThatBothNameADeviceItemAreRefused) {
  sim().Attach("--letter E");
  sim().Attach("--letter F");
  ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok1"); });
  Open();
  EXPECT_EQ(peer().multiDrive(), 1);
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  EXPECT_EQ(ui().loop().PendingQuit(), -1);
}

TEST_F(MainWindowTest, MessagesOutsideTheTableChangeNothing) {
  sim().Attach("--letter E");
  Open();
  ClearTrace();
  for (platform::UINT msg = 2030; msg < 2125; ++msg) {
    platform::PostMessage(window().GetHWND(), msg, 1, 1);
  }
  platform::PostMessage(window().GetHWND(), platform::WM_DEVICECHANGE, 0x0007, 0);
  ui().RunPending();
  EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
  EXPECT_TRUE(PagesShown().empty());
}

TEST_F(MainWindowTest, AfterThirtyTwoSecondsWithoutADriveTheClientSaysSoAndCloses) {
  Open();
  ASSERT_EQ(window().shared().noDrive.load(), 1);
  platform::ManualClock& clock = threadClock();
  // The watch counts whole seconds in a row; a drive in between starts it anew.
  auto tick = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      const int begun = clock.SleepsBegun();
      ASSERT_TRUE(RunUntil([&] { return clock.Sleepers() > 0; }));
      clock.Advance(std::chrono::milliseconds(1000));
      ASSERT_TRUE(RunUntil([&] { return clock.SleepsBegun() > begun || !IsOpen(); }));
    }
  };
  tick(20);
  window().shared().noDrive.store(0);
  tick(1);
  window().shared().noDrive.store(1);
  tick(31);
  ui().RunPending();
  EXPECT_TRUE(IsOpen());
  EXPECT_TRUE(ui().ModalLog().empty());

  ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok1"); });
  const int begun = clock.SleepsBegun();
  ASSERT_TRUE(RunUntil([&] { return clock.Sleepers() > 0 || clock.SleepsBegun() > begun; }));
  clock.Advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(RunUntil([&] { return !IsOpen(); }));
  EXPECT_EQ(ui().ModalLog(), std::vector<std::string>{"PopMsgDailog"});
  const std::vector<std::string> trace = Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(),
                      "popup No ORLU SSD has been connected for some time. The application will "
                      "now close."),
            trace.end());
}

// A pasted password of 13 to 16 characters is never cut: every password edit
// takes 16 from the start, in both layouts.
TEST_F(MainWindowTest, PasswordEditsTakeSixteenCharactersFromTheStart) {
  for (const char* language : {"English.ini", "Chinese.ini"}) {
    SCOPED_TRACE(language);
    UseLanguage(language);
    Open();
    for (const char16_t* name :
         {u"login_edit", u"FP_login_edit", u"Check_edit", u"add_first_edit", u"add_sec_edit",
          u"modify_Old_edit", u"modify_first_edit", u"modify_sec_edit", u"delete_edit"}) {
      auto* edit = ui().Find<ui::CEditUI>(name);
      ASSERT_NE(edit, nullptr) << ui::CDuiString(name).ToUtf8();
      EXPECT_EQ(edit->GetMaxChar(), 16) << ui::CDuiString(name).ToUtf8();
    }
    CloseWindow();
  }
}

TEST_F(MainWindowTest, ClosingSavesTheDisplayMode) {
  sim().Attach("--letter E");
  Open();
  window().ToggleDisplayMode();
  EXPECT_EQ(peer().darkMode(), 1);
  CloseWindow();
  EXPECT_EQ(presentation::LoadDisplayMode(), 1);
  EXPECT_EQ(QuitAfterClose(), 0);
  // The next window of the same run starts in the saved mode and still gets
  // its messages.
  Open();
  EXPECT_EQ(peer().darkMode(), 1);
  ClearTrace();
  Removal();
  EXPECT_EQ(Trace().front(),
            "message WM_DEVICECHANGE " + std::to_string(platform::DBT_DEVICEREMOVECOMPLETE) + " 0");
}

TEST_F(MainWindowTest, AnUnboundLibraryIsReportedAndNeverCalled) {
  sim().Attach("--password abcd1234 --letter E");
  ASSERT_FALSE(bridge().BindBridgeLibrary("libNoSuchBridgeLibrary.so"));
  ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok1"); });
  Open();
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  EXPECT_EQ(ui().ModalLog(), std::vector<std::string>{"PopMsgDailog"});
  Arrival();
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  // The daemon saw no call from this process.
  EXPECT_TRUE(sim().Drive(1)["calls"].empty()) << sim().Drive(1)["calls"];
}

}  // namespace
}  // namespace shell::testing
