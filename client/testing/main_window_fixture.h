// The real main window on the headless backend against an emulated drive:
// a private language folder (so the mode file of one test is its own), the
// trace in a file, a bridge bound to the emulator's library, and a driver
// that clicks and types by control name. A pop-up the test did not script an
// answer for, or an answer left for a pop-up that never opened, fails the test.
//
//   TEST_F(MainWindowTest, ShowsTheUnlockPageForALockedDrive) {
//     sim().Attach("--password abcd1234 --letter E");
//     Open();
//     EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
//   }
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/security/unlock_failures.h"
#include "client/shell/main_window.h"
#include "client/testing/main_window_test_peer.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/testing/step_clock.h"
#include "emulator/testing/drivesim_fixture.h"
#include "toolkit/testing/ui_driver.h"

namespace shell::testing {

class MainWindowTest : public drivesim::testing::DriveSimTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window (Init, set-up, the first page) and runs what it queued.
  void Open(bool watchDevices = false);
  // Closes the window as the user would (WM_CLOSE) and runs the loop.
  void CloseWindow();
  // The exit code the last closed window asked its program to end with.
  std::optional<int> QuitAfterClose() const { return quitAfterClose_; }
  bool IsOpen() const;

  CMainWnd& window() { return *window_; }
  // The window's topic state, for what a test sets up and reads back.
  CMainWndTestPeer peer() { return CMainWndTestPeer(*window_); }
  // The count of failed unlocks the window keeps: the test's own, so each
  // test starts with none.
  security::UnlockFailureCount& unlockFailures() { return unlockFailures_; }
  toolkit::testing::UiDriver& ui() { return *ui_; }
  BridgeApi& bridge() { return bridge_; }
  // The clock of the window's threads (auto-exit watch, capacity refresh).
  static platform::ManualClock& threadClock();
  // The clock of the UI thread's waits: returns at once, records the waits.
  StepClock& uiClock() { return uiClock_; }

  // Lines of the trace file so far.
  std::vector<std::string> Trace() const;
  // The "page N" lines of the trace, as numbers.
  std::vector<int> PagesShown() const;
  void ClearTrace() const;

  // Posts WM_DEVICECHANGE as the system would and runs the loop.
  void Arrival();
  void Removal();
  // Runs the loop until `condition` holds (the window's threads post from
  // elsewhere); false after a bounded wait.
  bool RunUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Sets ORLUSSD_LANG and chooses the language file anew.
  void UseLanguage(const std::string& file);
  const std::string& languageDir() const { return languageDir_; }

 private:
  std::string languageDir_;
  std::string tracePath_;
  std::unique_ptr<toolkit::testing::UiDriver> ui_;
  BridgeApi bridge_;
  StepClock uiClock_;
  security::UnlockFailureCount unlockFailures_;
  CMainWnd* window_ = nullptr;
  platform::HWND hwnd_ = 0;
  std::optional<int> quitAfterClose_;
};

}  // namespace shell::testing
