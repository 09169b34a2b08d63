// The service's main function, control handler and watcher thread together,
// on emulated drives, with the status reports recorded instead of sent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/bridge/testing/step_clock.h"
#include "emulator/testing/drivesim_fixture.h"
#include "platform/testing/eventually.h"
#include "service/service_instance.h"

namespace {

using drivesim::testing::DriveSim;
using platform::test_support::Eventually;

class ServiceMainTest : public drivesim::testing::DriveSimTest {
 protected:
  void SetUp() override {
    instance.bridgeLibrary = DriveSim::LibraryPath();
    instance.clientPath = "/opt/test/app/ORLUSSD";
    instance.tickMs = 20;
    instance.statusSink = [this](std::string_view message) {
      std::lock_guard<std::mutex> hold(mutex_);
      reports_.emplace_back(message);
      return failReportsFrom_ < 0 || static_cast<int>(reports_.size()) < failReportsFrom_;
    };
    instance.watcherHooks.isClientRunning = [] { return false; };
    instance.watcherHooks.launch = [this](const std::string&) {
      ++launches;
      return true;
    };
    instance.watcherHooks.clock = &clock_;
  }

  std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> hold(mutex_);
    return reports_;
  }
  bool Reported(const std::string& prefix) {
    for (const auto& r : Reports())
      if (r.rfind(prefix, 0) == 0) return true;
    return false;
  }
  void FailReportsFrom(int count) { failReportsFrom_ = count; }

  svc::ServiceInstance instance;
  std::atomic<int> launches{0};

 private:
  StepClock clock_;  // the watcher thread's alone
  std::mutex mutex_;
  std::vector<std::string> reports_;
  int failReportsFrom_ = -1;
};

TEST_F(ServiceMainTest, RunsTheWatcherUntilStoppedAndReportsEachStep) {
  std::thread main([this] { svc::ServiceMainProc(instance); });
  ASSERT_TRUE(Eventually([&] { return Reported("READY=1"); }));
  // The state follows the report that the manager took.
  EXPECT_TRUE(Eventually([&] { return instance.currentState.load() == svc::kStateRunning; }));

  // A tick without a drive of the product, then a locked drive: one launch.
  const int other = sim().Attach("--product \"Other Disk\"");
  ASSERT_TRUE(DriveSim::WaitUntil(
      [&] { return sim().Drive(other)["calls"]["AP_GetProductInfo"].asInt() > 0; }));
  sim().Attach("--password abcd");
  ASSERT_TRUE(Eventually([&] { return launches.load() == 1; }));

  // Another control only repeats the state.
  svc::ServiceCtrlHandler(instance, svc::kControlInterrogate);
  svc::ServiceCtrlHandler(instance, svc::kControlStop);
  main.join();
  EXPECT_EQ(launches.load(), 1);
  EXPECT_EQ(instance.lastClientLaunched, 1);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "STATUS=Starting (step 1)\nEXTEND_TIMEOUT_USEC=3000000",
                           "STATUS=Starting (step 2)\nEXTEND_TIMEOUT_USEC=1000000",
                           "READY=1\nSTATUS=Watching for drives",
                           "READY=1\nSTATUS=Watching for drives",
                           "STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=3000000",
                           "STATUS=Stopped",
                       }));
}

TEST_F(ServiceMainTest, APlugInIsListedAtOnceWithoutWaitingForTheTick) {
  instance.tickMs = 3600 * 1000;  // no tick comes during the test
  std::thread main([this] { svc::ServiceMainProc(instance); });
  ASSERT_TRUE(Eventually([&] { return Reported("READY=1"); }));

  // Another device of the bridge arriving is a listing without a drive of the
  // product. Plugged again until the service has started its watch and listed.
  const int other = sim().Attach("--product \"Other Disk\" --letter K");
  ASSERT_TRUE(sim().ReplugUntil(
      other, [&] { return sim().Drive(other)["calls"]["AP_GetProductInfo"].asInt() > 0; }));

  // A locked drive plugged in: the client starts on its arrival. Unplugged
  // and plugged again, it is seen gone and back, and starts the client again.
  const int id = sim().Attach("--password abcd --letter E");
  ASSERT_TRUE(Eventually([&] { return launches.load() == 1; }));
  auto listings = [&] { return sim().Drive(other)["calls"]["AP_GetProductInfo"].asInt(); };
  const int before = listings();
  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  ASSERT_TRUE(DriveSim::WaitUntil([&] { return listings() > before; }));
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  EXPECT_TRUE(Eventually([&] { return launches.load() == 2; }));

  // Stopped, the watcher ends at its next tick or device event.
  svc::ServiceCtrlHandler(instance, svc::kControlStop);
  ASSERT_EQ(sim().Run({"detach", std::to_string(other)}).exit_code, 0);
  main.join();
}

TEST_F(ServiceMainTest, StopDuringTheStartIsNotLost) {
  svc::ServiceCtrlHandler(instance, svc::kControlStop);
  svc::ServiceMainProc(instance);  // returns: the stop came first
  EXPECT_EQ(instance.running.load(), 0);
  EXPECT_TRUE(Reported("STATUS=Stopped"));
}

TEST_F(ServiceMainTest, RefusedReportEndsTheService) {
  // The manager refuses the "running" report: the watcher ends at its next
  // tick and the main function returns without waiting for a stop.
  FailReportsFrom(3);
  svc::ServiceMainProc(instance);
  EXPECT_EQ(instance.running.load(), 0);
  EXPECT_NE(instance.currentState.load(), svc::kStateRunning);
  EXPECT_FALSE(instance.watcherThread.joinable());
}

}  // namespace
