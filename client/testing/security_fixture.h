// The real window against the emulated drive, with what the security flows'
// tests keep asking: type into an edit as the user does, wait for a page or a
// worker's answer, read the emulator's view of a drive and the pop-ups shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/testing/main_window_fixture.h"

namespace security::testing {

class SecurityFlowTest : public shell::testing::MainWindowTest {
 protected:
  // Clicks into the edit (it must be on screen) and types `text`.
  void TypeInto(const char16_t* edit, const char16_t* text);
  // Runs the loop until the window shows `page` (workers answer by posting).
  bool WaitForPage(int page);
  // Waits until the emulator has the drive back on the bus in `state`.
  bool WaitForDriveState(int id, int state);
  // Calls of a library entry the emulator counted for the drive.
  int Calls(int id, const std::string& entry);
  // The texts of the pop-ups shown so far.
  std::vector<std::string> Popups() const;
  static std::string Key(std::string_view key);
  // `drivesim fail ENTRY [--times N]`.
  void Fail(const std::string& entryAndOptions);
};

}  // namespace security::testing
