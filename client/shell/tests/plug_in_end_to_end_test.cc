// The service and the client together, as on a desktop: the watch service
// runs; the user plugs in a locked drive; the client comes up by itself on
// the unlock page, and the password opens the drive.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <string>

#include "client/testing/client_program_fixture.h"

namespace shell::testing {
namespace {

using drivesim::testing::DriveSim;
using PlugInEndToEndTest = ClientProgramTest;

TEST_F(PlugInEndToEndTest, PluggingInALockedDriveBringsUpTheUnlockPage) {
  // Another device of the bridge shows when the service has listed the bus.
  const int other = sim().Attach("--product \"Other Disk\" --letter K --no-sensor");
  StartService();
  ASSERT_TRUE(
      DriveSim::WaitUntil([&] { return sim().Drive(other)["calls"]["GetUsbIdList"].asInt() > 0; }));
  EXPECT_LT(LockHolder(), 0);

  const int id = sim().Attach("--password abcd1234 --letter E");
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD)) << ReadAll(dir_ + "/service.log");
  EXPECT_GT(LockHolder(), 0);
  TypeAndPressEnter("login_edit", "abcd1234");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityUnlocked);

  // Closed by the user, the client stays closed while the drive is open.
  ClickOn("closebtn");
  ASSERT_TRUE(DriveSim::WaitUntil([&] { return LockHolder() < 0; }));
}

// The plug-in itself brings the client up: with the service's listing tick
// stretched beyond the test, only its reaction to the arrival can.
TEST_F(PlugInEndToEndTest, TheArrivalBringsUpTheClientWithoutWaitingForTheTick) {
  StartService({"ORLUSSD_WATCH_TICK_MS=3600000"});
  // Another device of the bridge arriving is a listing without a drive of
  // ours; plugged again until the service has started its watch and listed it.
  const int other = sim().Attach("--product \"Other Disk\" --letter K --no-sensor");
  ASSERT_TRUE(sim().ReplugUntil(other, [&] {
    return sim().Drive(other)["calls"]["GetUsbIdList"].asInt() > 0;
  })) << ReadAll(dir_ + "/service.log");

  const int id = sim().Attach("--password abcd1234 --letter E");
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD)) << ReadAll(dir_ + "/service.log");
  TypeAndPressEnter("login_edit", "abcd1234");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), 2);
}

}  // namespace
}  // namespace shell::testing
