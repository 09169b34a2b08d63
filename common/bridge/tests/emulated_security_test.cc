// The security commands and the login worker against the emulated drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/bridge/bridge_api.h"
#include "common/bridge/erase_and_format.h"
#include "common/bridge/testing/message_recorder.h"
#include "common/bridge/worker_messages.h"
#include "emulator/testing/drivesim_fixture.h"

namespace {

using drivesim::testing::DriveSim;

// The fixture sets the re-enumeration delay to zero so that a drive reset by a test comes straight
// back, then binds the bridge library.
class EmulatedSecurityTest : public drivesim::testing::DriveSimTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
    ASSERT_TRUE(bridge.BindBridgeLibrary());
  }
  // Tests call this again after a drive restarts, so that slot indices match the current listing
  // before any slot-based call.
  void List() {
    records.clear();
    bridge.ListProductDrives(records);
  }
  BridgeApi bridge;
  std::vector<std::unique_ptr<DriveRecord>> records;
};

// Passing the same old and new password only checks it: a wrong one fails, the right one succeeds.
// After a real change the old password fails, and the drive stays unlocked throughout.
TEST_F(EmulatedSecurityTest, CheckingAPasswordChangesNothing) {
  const int id = sim().Attach("--password abcd1234 --unlocked");
  List();
  EXPECT_FALSE(bridge.ChangePassword("wrong123", "wrong123", 0));
  EXPECT_TRUE(bridge.ChangePassword("abcd1234", "abcd1234", 0));
  EXPECT_TRUE(bridge.ChangePassword("abcd1234", "next5678", 0));
  EXPECT_FALSE(bridge.ChangePassword("abcd1234", "abcd1234", 0));
  EXPECT_TRUE(bridge.ChangePassword("next5678", "next5678", 0));
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityUnlocked);
}

// The test waits for the emulated state to reach 3 before listing again, because the restarted
// drive is off the listing for a while.
TEST_F(EmulatedSecurityTest, SetPasswordThenResetLocksTheDrive) {
  const int id = sim().Attach();
  List();
  ASSERT_TRUE(bridge.SetPassword("abcd1234", 0));
  bridge.ResetChip(0);
  ASSERT_TRUE(DriveSim::WaitUntil([&] { return sim().Drive(id)["state"].asInt() == 3; }));
  List();
  EXPECT_EQ(bridge.GetDriveSecurityState(0), kSecurityLocked);
  EXPECT_EQ(bridge.SetFingerprintUnlock(1, 0), 3);
}

// The handler quits the loop on the first message, so each Run returns after one login. The last
// argument comes back as wParam, 1 and then 0.
TEST_F(EmulatedSecurityTest, LoginWorkerPostsItsResult) {
  const int id = sim().Attach("--password abcd1234");
  List();
  platform::MessageLoop loop;
  MessageRecorder window(loop);
  window.onMessage = [](platform::UINT, platform::WPARAM, platform::LPARAM) {
    platform::PostQuitMessage(0);
  };
  bridge.StartPasswordLogin(window.hwnd, "wrong123", 0, 1);
  loop.Run();
  bridge.StartPasswordLogin(window.hwnd, "abcd1234", 0, 0);
  loop.Run();
  EXPECT_EQ(window.messages,
            (std::vector<RecordedMessage>{{WM_LOGIN_FAILED, 1, 0}, {WM_LOGIN_OK, 0, 0}}));
  EXPECT_TRUE(DriveSim::WaitUntil([&] { return sim().Drive(id)["state"].asInt() == 2; }));
}

// The unlock state reads 1 before and 0 after the switch is turned on, while the emulated drive
// reports fp_unlock as true.
TEST_F(EmulatedSecurityTest, FingerprintUnlockSwitchAndSafeRemoval) {
  const int id = sim().Attach();
  List();
  EXPECT_EQ(bridge.GetFingerprintUnlockState(0), 1);
  EXPECT_EQ(bridge.SetFingerprintUnlock(1, 0), 1);
  EXPECT_EQ(bridge.GetFingerprintUnlockState(0), 0);
  EXPECT_TRUE(sim().Drive(id)["fp_unlock"].asBool());

  ASSERT_EQ(sim().Run({"in-use", std::to_string(id), "on"}).exit_code, 0);
  // A drive marked in use blocks safe removal (result 0) and stays attached until it is freed.
  EXPECT_EQ(bridge.SafeRemoveAll(), 0);
  ASSERT_EQ(sim().Run({"in-use", std::to_string(id), "off"}).exit_code, 0);
  EXPECT_NE(bridge.SafeRemoveAll(), 0);
  EXPECT_FALSE(sim().Drive(id)["attached"].asBool());
}

// While the erased drive restarts, the drives after it move up a slot.
TEST_F(EmulatedSecurityTest, EraseAndFormatFindsTheSameDriveAgain) {
  // A 1500 ms delay keeps the erased drive off the bus long enough for the drives after it to move
  // up a slot.
  ASSERT_EQ(sim().Run("reenumerate-delay 1500").exit_code, 0);
  struct Case {
    int drives;
    int erased;  // slot
  } const cases[] = {{2, 0}, {3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drives << " drives, erasing slot " << c.erased);
    std::vector<int> ids;
    for (int i = 0; i < c.drives; ++i) {
      ids.push_back(sim().Attach(i == c.erased ? "--password lost1234" : ""));
      // A file on every volume shows afterwards which volumes were formatted.
      std::ofstream(sim().Drive(ids.back())["volume"].asString() + "/keep.txt") << "data";
    }
    List();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(c.drives));
    EXPECT_EQ(EraseAndFormat(bridge, c.erased), EraseOutcome::kDone);
    for (int i = 0; i < c.drives; ++i) {
      Json::Value drive = sim().Drive(ids[static_cast<std::size_t>(i)]);
      SCOPED_TRACE(i == c.erased ? "the erased drive" : "another drive");
      // Only the erased drive sees partition and format calls, once each, even though its old slot
      // now names another drive.
      EXPECT_EQ(drive["calls"]["AP_FormatDisk"].asInt(), i == c.erased ? 1 : 0);
      EXPECT_EQ(drive["calls"]["AP_DiskPartition"].asInt(), i == c.erased ? 1 : 0);
      EXPECT_EQ(std::filesystem::exists(drive["volume"].asString() + "/keep.txt"), i != c.erased);
    }
    // Detaching every drive empties the emulator before the next case attaches its own set.
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
  }
}

}  // namespace
