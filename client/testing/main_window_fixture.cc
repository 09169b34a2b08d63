/*
 * Runs a CMainWnd inside the test process against the drive emulator's bridge library. The window
 * gets a private temporary folder for language copies, user config and trace, all passed through
 * environment variables. Messages reach it only when UiDriver::RunPending pumps them, and RunUntil
 * repeats that until a condition holds. Tests read back what happened through the trace file, with
 * Trace and PagesShown. SetUp must run before Open. TearDown closes the window, fails the test for
 * pop-ups it did not script, and then clears the variables and the folder.
 */
#include "client/testing/main_window_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "client/presentation/language_choice.h"
#include "client/resources/skin/skin_archive.h"
#include "platform/message_loop.h"

namespace shell::testing {
namespace fs = std::filesystem;

platform::ManualClock& MainWindowTest::threadClock() {
  // Never destroyed: detached threads may still sleep on it after a test.
  static auto* clock = new platform::ManualClock();
  return *clock;
}

void MainWindowTest::SetUp() {
  char pattern[] = "/tmp/orlu-window-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  languageDir_ = std::string(pattern) + "/language";
  // The language files sit beside the test program and are copied, so that writes into the folder
  // stay within this test.
  const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
  fs::copy(exeDir / "language", languageDir_, fs::copy_options::recursive);
  setenv("ORLUSSD_LANGUAGE_DIR", languageDir_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (std::string(pattern) + "/user-config").c_str(), 1);
  tracePath_ = std::string(pattern) + "/trace.txt";
  setenv("ORLUSSD_TRACE", tracePath_.c_str(), 1);
  // Called only after ORLUSSD_LANGUAGE_DIR is set.
  UseLanguage("English.ini");

  ASSERT_TRUE(ui::CPaintManagerUI::SetResourceZip(SkinZipData(), SkinZipSize()));
  ui_ = std::make_unique<toolkit::testing::UiDriver>();
  ASSERT_TRUE(bridge_.BindBridgeLibrary(drivesim::testing::DriveSim::LibraryPath()));
}

void MainWindowTest::TearDown() {
  if (IsOpen()) CloseWindow();
  // A pop-up no test scripted was closed with 0 by the driver: the flow took
  // a turn the test did not expect.
  if (ui_ && ui_->UnexpectedModals() != 0) {
    std::string shown;
    for (const std::string& line : Trace()) {
      if (line.rfind("popup ", 0) == 0) shown += "\n  " + line;
    }
    ADD_FAILURE() << ui_->UnexpectedModals() << " pop-up(s) the test did not expect:" << shown;
  }
  ui_.reset();
  unsetenv("ORLUSSD_TRACE");
  unsetenv("ORLUSSD_LANGUAGE_DIR");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("ORLUSSD_LANG");
  // The whole temporary folder, the parent of the language folder.
  fs::remove_all(fs::path(languageDir_).parent_path());
}

void MainWindowTest::UseLanguage(const std::string& file) {
  setenv("ORLUSSD_LANG", file.c_str(), 1);
  presentation::ChooseLanguageFile();
}

void MainWindowTest::Open(bool watchDevices) {
  MainWindowOptions options;
  options.uiClock = &uiClock_;
  options.threadClock = &threadClock();
  options.watchDevices = watchDevices;
  options.unlockFailures = &unlockFailures_;
  window_ = new CMainWnd(&bridge_, options);
  hwnd_ = window_->Create(0, CMainWnd::Text("AppName_pwd"), 0x96C80000, 0, 0, 0, 900, 600);
  ASSERT_NE(hwnd_, 0u);
  window_->ShowWindow(true);
  ui_->UseWindow(nullptr);
  // Delivers what creating and showing the window queued, so it is drawn on return.
  ui_->RunPending();
}

bool MainWindowTest::IsOpen() const { return hwnd_ != 0 && platform::IsWindow(hwnd_); }

void MainWindowTest::CloseWindow() {
  if (!IsOpen()) return;
  platform::SendMessage(hwnd_, platform::WM_CLOSE, 0, 0);
  ui_->RunPending();
  // The window's final message posted a quit for the program's loop. A test
  // has no such loop: take the quit out of the queue (Run returns at once
  // with it), so later windows of the same test get their messages.
  quitAfterClose_ = ui_->loop().PendingQuit();
  if (quitAfterClose_) ui_->loop().Run();
  // Cleared so that IsOpen is false and TearDown does not close the window again.
  hwnd_ = 0;
  window_ = nullptr;
}

std::vector<std::string> MainWindowTest::Trace() const {
  std::vector<std::string> lines;
  std::ifstream in(tracePath_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<int> MainWindowTest::PagesShown() const {
  std::vector<int> pages;
  for (const std::string& line : Trace()) {
    // Lines look like "page 3"; the number starts after the five characters of "page ".
    if (line.rfind("page ", 0) == 0) pages.push_back(std::stoi(line.substr(5)));
  }
  return pages;
}

// The truncating temporary empties the file as it is opened.
void MainWindowTest::ClearTrace() const { std::ofstream(tracePath_, std::ios::trunc); }

void MainWindowTest::Arrival() {
  // Posted and then pumped, so the handler has run when this returns.
  platform::PostMessage(hwnd_, platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL, 0);
  ui_->RunPending();
}

void MainWindowTest::Removal() {
  platform::PostMessage(hwnd_, platform::WM_DEVICECHANGE, platform::DBT_DEVICEREMOVECOMPLETE, 0);
  ui_->RunPending();
}

bool MainWindowTest::RunUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit) {
  // Uses the real clock, not the manual ones. The condition is checked after each pump, with 5 ms
  // between rounds.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    ui_->RunPending();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace shell::testing
