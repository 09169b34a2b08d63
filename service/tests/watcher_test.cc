// The watcher against emulated drives, with a recording launcher in place of
// the session launch.
#include "service/watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common/bridge/bridge_api.h"
#include "common/bridge/drive_record.h"
#include "common/bridge/testing/step_clock.h"
#include "emulator/testing/drivesim_fixture.h"

namespace {

using drivesim::testing::DriveSim;

// Runs each test against the drive emulator with a watcher whose hooks record instead of acting:
// launches are stored as paths, client queries are counted, and pauses go to a step clock.
class WatcherTest : public drivesim::testing::DriveSimTest {
 protected:
  // The watcher only holds a reference to bridge_, so binding must succeed before the watcher is
  // built; a failed bind ends the test here.
  void SetUp() override {
    ASSERT_TRUE(bridge_.BindBridgeLibrary(DriveSim::LibraryPath(), BridgeUser::kService));
    svc::WatcherHooks hooks;
    // Each query is counted, so a test can prove whether a tick reached the process check.
    hooks.isClientRunning = [this] {
      ++runningQueries;
      return clientRunning;
    };
    hooks.launch = [this](const std::string& path) {
      launches.push_back(path);
      return launchSucceeds;
    };
    // The step clock records each requested pause instead of sleeping, so the 500 ms launch delay
    // shows up in clock.sleeps.
    hooks.clock = &clock;
    watcher_ = std::make_unique<svc::Watcher>(bridge_, hooks, "/opt/test/app/ORLUSSD");
  }

  svc::Watcher& watcher() { return *watcher_; }
  BridgeApi& bridge() { return bridge_; }

  // One tick with no drive of the product attached: the watcher may launch
  // at the next locked drive.
  void TickWithoutDrives() {
    // With every drive detached the listing is empty, which resets the launched flag to 0; the
    // assertion checks that reset.
    sim().Run("detach");
    watcher().Tick();
    ASSERT_EQ(watcher().ClientLaunched(), 0);
  }

  // Counts how often the emulator saw a security query for that drive, which shows which drives a
  // tick looked at.
  int StatusCalls(int id) { return sim().Drive(id)["calls"]["AP_GetSecurityStatus"].asInt(); }

  // Hook results, set by each test before it ticks.
  bool clientRunning = false;
  bool launchSucceeds = true;
  int runningQueries = 0;
  std::vector<std::string> launches;
  StepClock clock;

 private:
  BridgeApi bridge_;
  std::unique_ptr<svc::Watcher> watcher_;
};

// The flag starts at 1, so a drive that is already locked is ignored for two ticks. Only after a
// tick without drives does a locked drive launch, once, after a single 500 ms pause.
TEST_F(WatcherTest, DriveLockedAtStartLaunchesOnlyAfterATickWithoutIt) {
  const int id = sim().Attach("--password abcd");
  watcher().Tick();
  watcher().Tick();
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(watcher().ClientLaunched(), 1);

  TickWithoutDrives();
  sim().Run("attach " + std::to_string(id));  // back in, locked again
  watcher().Tick();
  ASSERT_EQ(launches, std::vector<std::string>{"/opt/test/app/ORLUSSD"});
  EXPECT_EQ(clock.sleeps, std::vector<int>{500});
  EXPECT_EQ(watcher().ClientLaunched(), 1);
}

// Launching sets the flag to 1 even though the recording hook never reports a running client, so
// closing it changes nothing until a tick without drives clears the flag.
TEST_F(WatcherTest, ClosedClientComesBackOnlyWhenTheDriveIsPluggedInAgain) {
  TickWithoutDrives();
  const int id = sim().Attach("--password abcd");
  watcher().Tick();
  ASSERT_EQ(launches.size(), 1u);

  // The user closes the client; the drive stays.
  clientRunning = false;
  watcher().Tick();
  watcher().Tick();
  EXPECT_EQ(launches.size(), 1u);

  TickWithoutDrives();
  sim().Run("attach " + std::to_string(id));
  watcher().Tick();
  EXPECT_EQ(launches.size(), 2u);
}

// A running client ends the tick before any launch and leaves the flag at 0, so the first tick
// after it closes launches.
TEST_F(WatcherTest, ClientStartedByTheUserIsLeftAloneAndReplacedWhenClosed) {
  TickWithoutDrives();
  clientRunning = true;
  sim().Attach("--password abcd");
  watcher().Tick();
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(watcher().ClientLaunched(), 0);

  clientRunning = false;
  watcher().Tick();
  EXPECT_EQ(launches.size(), 1u);
}

// Each failed launch leaves the flag at 0, so every tick retries: five ticks give five launches
// but only one line of error output. The first success prints its line and sets the flag, so the
// next tick stops before launching.
TEST_F(WatcherTest, FailedLaunchIsTriedAgainAtTheNextTick) {
  TickWithoutDrives();
  sim().Attach("--password abcd");
  launchSucceeds = false;
  ::testing::internal::CaptureStderr();
  for (int tick = 0; tick < 5; ++tick) watcher().Tick();
  const std::string failures = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(launches.size(), 5u);
  EXPECT_EQ(watcher().ClientLaunched(), 0);
  // Said once, not once a second.
  EXPECT_EQ(std::count(failures.begin(), failures.end(), '\n'), 1) << failures;

  launchSucceeds = true;
  ::testing::internal::CaptureStderr();
  watcher().Tick();
  watcher().Tick();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ORLUSSDServer: client started\n");
  EXPECT_EQ(launches.size(), 6u);
  EXPECT_EQ(watcher().ClientLaunched(), 1);
}

// The unlocked drive and the first locked one are each queried once. The running client then ends
// the tick, so the second locked drive is never queried.
TEST_F(WatcherTest, OnlyTheFirstLockedDriveInListingOrderIsLookedAt) {
  TickWithoutDrives();
  const int open = sim().Attach("--password abcd --unlocked");
  const int first = sim().Attach("--password abcd");
  const int second = sim().Attach("--password abcd");
  clientRunning = true;
  watcher().Tick();
  EXPECT_EQ(runningQueries, 1);
  EXPECT_EQ(StatusCalls(open), 1);
  EXPECT_EQ(StatusCalls(first), 1);
  EXPECT_EQ(StatusCalls(second), 0);
  EXPECT_TRUE(launches.empty());
}

// One parameter row: its name becomes the test's suffix and is what PrintTo shows.
struct NoLaunchCase {
  const char* name;
  const char* attachOptions;
};
void PrintTo(const NoLaunchCase& c, std::ostream* os) { *os << c.name; }

class WatcherNoLaunchTest : public WatcherTest,
                            public ::testing::WithParamInterface<NoLaunchCase> {};

// Without a locked drive of the product the loop never reaches the running check, so
// runningQueries stays 0.
TEST_P(WatcherNoLaunchTest, NeverStartsTheClient) {
  TickWithoutDrives();
  sim().Attach(GetParam().attachOptions);
  for (int i = 0; i < 3; ++i) watcher().Tick();
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(runningQueries, 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, WatcherNoLaunchTest,
    ::testing::Values(NoLaunchCase{"NoPassword", ""},
                      NoLaunchCase{"Unlocked", "--password abcd --unlocked"},
                      NoLaunchCase{"LockedDriveOfAnotherProduct",
                                   "--password abcd --product \"Other Disk\""}),
    [](const ::testing::TestParamInfo<NoLaunchCase>& info) { return info.param.name; });

// The record keeps index 1, the drive's place among all attached drives, even though it is the
// only entry left after filtering. Its letter and listing line come from the emulator's options.
TEST_F(WatcherTest, ListingKeepsIndexLineAndLettersOfProductDrivesOnly) {
  sim().Attach("--product \"Other Disk\" --symbol OTHER1");
  sim().Attach("--password abcd --letter F --symbol ORLU1");
  std::vector<std::unique_ptr<DriveRecord>> drives;
  ASSERT_EQ(bridge().ListProductDrives(drives), 1);
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0]->index, 1);
  EXPECT_EQ(drives[0]->letters, "F");
  EXPECT_EQ(drives[0]->listingLine, "ORLU1\t << F >>\n");
  EXPECT_EQ(bridge().GetDriveSecurityState(drives[0]->index), kSecurityLocked);
  // A slot beyond the listing is never handed to the library.
  EXPECT_EQ(bridge().GetDriveSecurityState(5), kSecurityQueryFailed);
}

// Binding a missing library fails with exactly that error text. After that, the listing empties
// the vector it is given and returns 0, and every query reports failure.
TEST(ServiceBindingTest, MissingLibraryLeavesTheObjectUnboundAndSilent) {
  BridgeApi bridge;
  EXPECT_FALSE(bridge.BindBridgeLibrary("/nonexistent/libJMUsbDll.so", BridgeUser::kService));
  EXPECT_EQ(bridge.errorText(), "Initalize the API entries fail!");
  std::vector<std::unique_ptr<DriveRecord>> drives;
  drives.push_back(std::make_unique<DriveRecord>());
  EXPECT_EQ(bridge.ListProductDrives(drives), 0);
  EXPECT_TRUE(drives.empty());
  EXPECT_EQ(bridge.GetDriveSecurityState(0), kSecurityQueryFailed);
}

}  // namespace
