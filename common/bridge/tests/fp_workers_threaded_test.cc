// The fingerprint workers on threads of their own: the one lock keeps a
// verification from running beside an enrolment, a stop wins whenever it is
// made, and a save never touches the fields of a newer enrolment. Every wait
// here is bounded and waits for the state the test is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_workers.h"
#include "common/bridge/testing/message_recorder.h"
#include "common/bridge/testing/step_clock.h"
#include "common/bridge/tests/scripted_sensor.h"
#include "common/bridge/worker_messages.h"
#include "platform/testing/eventually.h"

namespace {

using platform::test_support::Eventually;

class FpWorkersThreadedTest : public testing::Test {
 protected:
  void SetUp() override {
    fake.Bind(bridge);
    bridge.SetClock(clock);
    bridge.notifyWnd = window.hwnd;
  }

  // No worker may outlive the objects it works on, even when a test failed
  // half-way: stop them and wait until the lock is free and nobody sleeps.
  void TearDown() override {
    saveMayGoOn = true;
    if (saveStarted) {
      EXPECT_TRUE(WaitForEnrolEvent(FP_ENROL_SAVED));
    }
    bool ended = Eventually([&] {
      bridge.fpRunning = 0;
      clock.Advance(std::chrono::milliseconds(1000));
      if (clock.Sleepers() != 0 || !bridge.workerMutex.TryWait()) return false;
      bridge.workerMutex.Release();
      return true;
    });
    ASSERT_TRUE(ended) << "a worker is still running";
    if (verifyStarted) {
      EXPECT_TRUE(Eventually([&] { return verifyDone.load(); }));
    }
  }

  // Delivers the posted events until one with `code` arrived (bounded).
  bool WaitForEnrolEvent(int code) {
    return Eventually([&] {
      loop.RunPending();
      return std::any_of(window.messages.begin(), window.messages.end(), [&](const auto& m) {
        return m.msg == WM_FP_ENROL_EVENT && static_cast<int>(m.wParam) == code;
      });
    });
  }

  bool LockIsFree() {
    if (!bridge.workerMutex.TryWait()) return false;
    bridge.workerMutex.Release();
    return true;
  }

  std::vector<RecordedMessage> Seen() const {
    std::vector<RecordedMessage> seen;
    for (const auto& m : window.messages) {
      if (m.msg == WM_FP_ENROL_EVENT || m.msg == WM_FP_VERIFY_EVENT) seen.push_back(m);
    }
    return seen;
  }

  FakeLibrary fake;
  BridgeApi bridge;
  ScriptedSensor sensor{fake};
  platform::ManualClock clock;
  StepClock steps;
  platform::MessageLoop loop;
  MessageRecorder window{loop};

  bool verifyStarted = false;
  std::atomic<bool> verifyDone{false};
  bool saveStarted = false;
  std::atomic<bool> saveErasing{false};
  std::atomic<bool> saveMayGoOn{true};
};

TEST_F(FpWorkersThreadedTest, VerificationWaitsForTheEnrolmentAndEndsSilentlyWhenStopped) {
  sensor.answer = [](std::uint8_t, std::uint8_t) { return SensorReply{FP_SENSOR_NO_FINGER}; };
  StartEnrolWorker(bridge, 0);
  // The enrolment holds the lock, waiting for a touch.
  ASSERT_TRUE(Eventually([&] { return clock.Sleepers() == 1; }));

  verifyStarted = platform::StartThread([&] {
    RunVerifyWorker(bridge, 0);
    verifyDone = true;
  });
  ASSERT_TRUE(verifyStarted);
  ASSERT_TRUE(Eventually([&] { return bridge.workerMutex.Waiters() == 1; }));
  EXPECT_EQ(fake.CountCalls("AP_GetFingerprintStatus_VendorEx"), 0);

  bridge.fpRunning = 0;  // the user cancels the enrolment
  clock.Advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_ENDED));
  ASSERT_TRUE(Eventually([&] { return verifyDone.load(); }));

  EXPECT_EQ(Seen(), (std::vector<RecordedMessage>{
                        {WM_FP_ENROL_EVENT, FP_ENROL_NO_FINGER, 0},
                        {WM_FP_ENROL_EVENT, FP_ENROL_ENDED, FP_OUTCOME_STOPPED}}));
  EXPECT_EQ(fake.CountCalls("AP_GetFingerprintStatus_VendorEx"), 0);
  EXPECT_FALSE(bridge.enrolData);
}

TEST_F(FpWorkersThreadedTest, ACancelMadeWhileTheEnrolmentWaitsForTheLockWins) {
  bridge.workerMutex.Wait();  // as another worker would
  StartEnrolWorker(bridge, 0);
  ASSERT_TRUE(Eventually([&] { return bridge.workerMutex.Waiters() == 1; }));
  bridge.fpRunning = 0;
  bridge.workerMutex.Release();

  ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_ENDED));
  EXPECT_EQ(
      Seen(),
      (std::vector<RecordedMessage>{{WM_FP_ENROL_EVENT, FP_ENROL_ENDED, FP_OUTCOME_STOPPED}}));
  EXPECT_TRUE(sensor.sent.empty());
  // The next launcher finds the lock free.
  EXPECT_TRUE(Eventually([&] { return LockIsFree(); }));
  EXPECT_EQ(bridge.fpRunning.load(), 0);
}

// A save still at work while the next enrolment runs to its end: the save
// undoes its own finger and leaves the new enrolment alone.
TEST_F(FpWorkersThreadedTest, ASaveLeavesANewerEnrolmentAlone) {
  bridge.SetClock(steps);  // only the enrolment sleeps, on its own thread
  bridge.enrolUserId = 3;
  bridge.enrolData.reset(new unsigned char[32]());
  fake.failCustomRead = true;  // the save fails and erases its finger

  saveMayGoOn = false;
  auto scripted = fake.sendFingerprint;
  fake.sendFingerprint = [&, scripted](char* s, unsigned char* frame, int length) {
    if (frame[3] == FP_CMD_ERASE_USER) {
      saveErasing = true;
      Eventually([&] { return saveMayGoOn.load(); });
    }
    return scripted(s, frame, length);
  };
  sensor.offeredId = 5;
  sensor.fingerOn = {true, false, true, false, true, false, true, false, true};
  sensor.onProbesExhausted = [&] { bridge.fpRunning = 0; };

  bridge.CopySymbol(0, bridge.enrolSymbol);  // enrolled on the drive in slot 0
  StartSaveWorker(bridge, "first finger");
  saveStarted = true;
  ASSERT_TRUE(Eventually([&] { return saveErasing.load(); }));
  StartEnrolWorker(bridge, 0);
  ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_ENDED));
  ASSERT_TRUE(Eventually([&] { return LockIsFree(); }));
  saveMayGoOn = true;
  ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_SAVED));

  std::vector<RecordedMessage> seen = Seen();
  EXPECT_EQ(seen[seen.size() - 2],
            (RecordedMessage{WM_FP_ENROL_EVENT, FP_ENROL_ENDED, FP_OUTCOME_ENROLLED}));
  EXPECT_EQ(seen.back(),
            (RecordedMessage{WM_FP_ENROL_EVENT, FP_ENROL_SAVED, FP_ERR_BLOCK_UNREADABLE}));
  ASSERT_EQ(sensor.CountSent(FP_CMD_ERASE_USER), 1);
  EXPECT_EQ(sensor.sent.back()[3], FP_CMD_ERASE_USER);
  EXPECT_EQ(sensor.sent.back()[4], 3);
  EXPECT_EQ(bridge.enrolUserId, 5);
  ASSERT_TRUE(bridge.enrolData);
  EXPECT_EQ(bridge.enrolData[0], 0xA7);
}

}  // namespace
