// The test fixture's teardown: a daemon that did not end cleanly fails the
// test that owns the fixture and shows the daemon's log.
#include "emulator/testing/drivesim_fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace drivesim::testing {
namespace {

// The messages of the failures a fixture's life and teardown report, caught
// instead of failing this test.
std::vector<std::string> FailuresOf(const std::function<void(DriveSim&)>& during) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    DriveSim sim;
    during(sim);
  }
  std::vector<std::string> messages;
  for (int i = 0; i < failures.size(); ++i)
    messages.emplace_back(failures.GetTestPartResult(i).message());
  return messages;
}

// Appends a line to the daemon's log, as a sanitizer in the daemon would.
std::function<void(DriveSim&)> LogLine(const std::string& line) {
  return [line](DriveSim& sim) {
    std::ofstream(sim.dir() + "/daemon.log", std::ios::app) << line << "\n";
  };
}

TEST(DriveSimTeardownTest, UncleanDaemonEndFailsTheOwningTest) {
  struct Case {
    const char* name;
    std::function<void(DriveSim&)> spoil;
    const char* shown;  // in the failure message
  };
  const Case cases[] = {
      {"killed", [](DriveSim& sim) { ::kill(sim.DaemonPid(), SIGKILL); }, "signal 9"},
      {"address report", LogLine("==1==ERROR: AddressSanitizer: heap-use-after-free"),
       "heap-use-after-free"},
      {"undefined behaviour", LogLine("state.cc:3:7: runtime error: shift exponent 40"),
       "shift exponent 40"},
  };
  for (const Case& c : cases) {
    const auto failures = FailuresOf(c.spoil);
    ASSERT_EQ(failures.size(), 1u) << c.name;
    EXPECT_NE(failures[0].find(c.shown), std::string::npos) << c.name << ": " << failures[0];
  }
}

TEST(DriveSimTeardownTest, CleanStopAndDeliberateKillPass) {
  EXPECT_EQ(FailuresOf([](DriveSim&) {}), std::vector<std::string>{});
  EXPECT_EQ(FailuresOf([](DriveSim& sim) { EXPECT_TRUE(sim.KillDaemon()); }),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace drivesim::testing
