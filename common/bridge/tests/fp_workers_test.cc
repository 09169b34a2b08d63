/*
 * Runs the enrolment, save and verification worker bodies against a scripted sensor and a fake
 * library, then collects the window messages they posted. Take drains the loop and returns the
 * (wParam, lParam) pairs of one message kind, and clock.sleeps records every pause a worker asked
 * for. Enrolment turns finger probes and capture replies into WM_FP_ENROL_EVENT codes whose lParam
 * is the count of accepted captures, ending in one FP_ENROL_ENDED outcome. The save worker stores
 * the enrolled ID and name in the list GetFingerList reads, or erases that ID from the sensor.
 * Verification polls the status call and posts WM_FP_VERIFY_EVENT.
 */
#include "common/bridge/fp_workers.h"

#include <gtest/gtest.h>

#include <deque>

#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/testing/message_recorder.h"
#include "common/bridge/testing/step_clock.h"
#include "common/bridge/tests/scripted_sensor.h"
#include "common/bridge/worker_messages.h"
#include "platform/thread.h"

namespace {

using Events = std::vector<std::pair<int, int>>;  // (code, lParam)

// The worker bodies run on the test thread against a scripted sensor; their
// posts queue up on the test thread's loop and the clock never really waits.
class FpWorkersTest : public testing::Test {
 protected:
  void SetUp() override {
    fake.Bind(bridge);
    bridge.SetClock(clock);
    // Posts go to the recorder's window, which queues them on loop until Take runs it.
    bridge.notifyWnd = window.hwnd;
    // Once the script runs dry the user cancels.
    sensor.onProbesExhausted = [this] { bridge.fpRunning = 0; };
  }

  Events Take(platform::UINT message) {
    // Queued posts are delivered first. The clear below drops every recorded message, other kinds
    // included, so each Take sees only what came after the previous one.
    loop.RunPending();
    Events events;
    for (const auto& m : window.messages) {
      if (m.msg == message)
        events.emplace_back(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
    }
    window.messages.clear();
    return events;
  }

  FakeLibrary fake;
  BridgeApi bridge;
  StepClock clock;
  platform::MessageLoop loop{clock};
  MessageRecorder window{loop};
  ScriptedSensor sensor{fake};
};

TEST_F(FpWorkersTest, FiveGoodTouchesEnrol) {
  // An accepted capture posts FP_ENROL_LIFT with the new count, and the next finger-absent probe
  // posts FP_ENROL_NO_FINGER. The fifth touch ends the enrolment with no lift step.
  sensor.fingerOn = {true, false, true, false, true, false, true, false, true};
  RunEnrolWorker(bridge, 0);
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_TOUCHED, 0},
                                             {FP_ENROL_LIFT, 1},
                                             {FP_ENROL_NO_FINGER, 1},
                                             {FP_ENROL_TOUCHED, 1},
                                             {FP_ENROL_LIFT, 2},
                                             {FP_ENROL_NO_FINGER, 2},
                                             {FP_ENROL_TOUCHED, 2},
                                             {FP_ENROL_LIFT, 3},
                                             {FP_ENROL_NO_FINGER, 3},
                                             {FP_ENROL_TOUCHED, 3},
                                             {FP_ENROL_LIFT, 4},
                                             {FP_ENROL_NO_FINGER, 4},
                                             {FP_ENROL_TOUCHED, 4},
                                             {FP_ENROL_ENDED, FP_OUTCOME_ENROLLED}}));
  // 3 is the ID the scripted sensor offered. It and the long reply's data stay on the bridge for
  // the save worker.
  EXPECT_EQ(bridge.enrolUserId, 3);
  ASSERT_TRUE(bridge.enrolData);
  EXPECT_EQ(bridge.enrolData[0], 0xA7);
  EXPECT_EQ(bridge.fpRunning.load(), 0);
  // One 200 ms pause for each of the four gaps between the five touches.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{200, 200, 200, 200}));
}

TEST_F(FpWorkersTest, AFingerLeftOnTheSensorIsCapturedOnce) {
  // The finger never lifts. After the one capture, every probe that still finds it posts another
  // FP_ENROL_LIFT, and no second capture is made.
  sensor.fingerOn = {true, true, true};
  RunEnrolWorker(bridge, 0);
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_TOUCHED, 0},
                                             {FP_ENROL_LIFT, 1},
                                             {FP_ENROL_LIFT, 1},
                                             {FP_ENROL_LIFT, 1},
                                             {FP_ENROL_NO_FINGER, 1},
                                             {FP_ENROL_ENDED, FP_OUTCOME_STOPPED}}));
  EXPECT_EQ(sensor.CountSent(FP_CMD_CAPTURE), 1);
  // A stop before the fifth capture leaves no enrolment on the bridge.
  EXPECT_FALSE(bridge.enrolData);
  EXPECT_EQ(bridge.enrolUserId, 0);
}

TEST_F(FpWorkersTest, FailureRunsAndRefusals) {
  constexpr int kTouched = FP_ENROL_TOUCHED, kRefused = FP_ENROL_CAPTURE_FAILED,
                kNoFinger = FP_ENROL_NO_FINGER, kLift = FP_ENROL_LIFT,
                kSimilar = FP_ENROL_TOO_SIMILAR, kEnded = FP_ENROL_ENDED;
  // A refused capture posts FP_ENROL_CAPTURE_FAILED, and the fourth refusal in a row ends with
  // FP_OUTCOME_FAILED right after its touch. An accepted capture resets the run, so the second
  // case reaches only three in a row and stops when the probes run out. Too-similar and no-finger
  // captures do not count, although a no-finger capture is shown as a refusal. Only the third
  // case, the one with a too-similar capture, has the 800 ms sleep.
  struct Case {
    const char* what;
    std::deque<SensorReply> captures;
    Events expected;
    std::vector<int> sleeps;
  } const cases[] = {
      {"four failures in a row",
       {{9}, {9}, {9}, {9}},
       {{kTouched, 0},
        {kRefused, 0},
        {kNoFinger, 0},
        {kTouched, 0},
        {kRefused, 0},
        {kNoFinger, 0},
        {kTouched, 0},
        {kRefused, 0},
        {kNoFinger, 0},
        {kTouched, 0},
        {kEnded, FP_OUTCOME_FAILED}},
       {200, 200, 200}},
      {"an accepted capture resets the count",
       {{9}, {9}, {9}, {0, 1}, {9}, {9}, {9}},
       {{kTouched, 0},
        {kRefused, 0},
        {kNoFinger, 0},
        {kTouched, 0},
        {kRefused, 0},
        {kNoFinger, 0},
        {kTouched, 0},
        {kRefused, 0},
        {kNoFinger, 0},
        {kTouched, 0},
        {kLift, 1},
        {kNoFinger, 1},
        {kTouched, 1},
        {kRefused, 1},
        {kNoFinger, 1},
        {kTouched, 1},
        {kRefused, 1},
        {kNoFinger, 1},
        {kTouched, 1},
        {kRefused, 1},
        {kNoFinger, 1},
        {kNoFinger, 1},
        {kEnded, FP_OUTCOME_STOPPED}},
       {200, 200, 200, 200, 200, 200, 200, 200}},
      {"similarity and no finger do not count",
       {{9}, {9}, {0, 600}, {FP_SENSOR_NO_FINGER}, {9}, {0, 1}},
       {{kTouched, 0},  {kRefused, 0},  {kNoFinger, 0}, {kTouched, 0},
        {kRefused, 0},  {kNoFinger, 0}, {kTouched, 0},  {kSimilar, 0},
        {kNoFinger, 0}, {kTouched, 0},  {kRefused, 0},  {kNoFinger, 0},
        {kTouched, 0},  {kRefused, 0},  {kNoFinger, 0}, {kTouched, 0},
        {kLift, 1},     {kNoFinger, 1}, {kNoFinger, 1}, {kEnded, FP_OUTCOME_STOPPED}},
       {200, 200, 800, 200, 200, 200, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sensor.captures = c.captures;
    sensor.fingerOn.clear();
    // One touch and one lift per scripted capture, so every capture is reached once before the
    // probes run out.
    for (std::size_t i = 0; i < c.captures.size(); ++i) {
      sensor.fingerOn.push_back(true);
      sensor.fingerOn.push_back(false);
    }
    // The fixture persists across cases. Only the sleep log is reset, so this test checks no frame
    // counts.
    clock.sleeps.clear();
    RunEnrolWorker(bridge, 0);
    EXPECT_EQ(Take(WM_FP_ENROL_EVENT), c.expected);
    EXPECT_EQ(clock.sleeps, c.sleeps);
    // No case reaches five accepted captures, so none leaves enrolment data.
    EXPECT_FALSE(bridge.enrolData);
  }
}

TEST_F(FpWorkersTest, StopRequestWinsOverACompletedEnrolment) {
  sensor.fingerOn = {true, false, true, false, true, false, true, false, true};
  // Default sensor answers throughout; the hook below only acts after the first enrol reply.
  sensor.answer = nullptr;
  int enrols = 0;
  auto original = fake.receiveFingerprint;
  fake.receiveFingerprint = [&](char* s, unsigned char* r, int n) {
    int result = original(s, r, n);
    // Byte 3 of the reply echoes the command. Cancelling right after a successful enrol is the
    // case this test covers.
    if (r[3] == FP_CMD_ENROL && ++enrols == 1) bridge.fpRunning = 0;
    return result;
  };
  RunEnrolWorker(bridge, 0);
  Events events = Take(WM_FP_ENROL_EVENT);
  EXPECT_EQ(events.back(), (std::pair<int, int>{FP_ENROL_ENDED, FP_OUTCOME_STOPPED}));
  // No save follows, so the finger just enrolled must not stay on the sensor.
  ASSERT_EQ(sensor.CountSent(FP_CMD_ERASE_USER), 1);
  EXPECT_EQ(sensor.sent.back()[3], FP_CMD_ERASE_USER);
  EXPECT_EQ(sensor.sent.back()[4], 3);
  // The bridge fields are cleared along with the erase.
  EXPECT_EQ(bridge.enrolUserId, 0);
  EXPECT_FALSE(bridge.enrolData);
}

TEST_F(FpWorkersTest, AFailedEnrolCommandEndsTheEnrolment) {
  // Further touches are offered, but the sensor only takes captures 0 to 4
  // before the enrol command: nothing may follow a failed one.
  for (int i = 0; i < 8; ++i) {
    sensor.fingerOn.push_back(true);
    sensor.fingerOn.push_back(false);
  }
  auto original = fake.receiveFingerprint;
  fake.receiveFingerprint = [&](char* s, unsigned char* r, int n) {
    int result = original(s, r, n);
    // Byte 4 of the enrol reply becomes 9, which turns the enrol into a sensor failure.
    if (r[3] == FP_CMD_ENROL) r[4] = 9;
    return result;
  };
  RunEnrolWorker(bridge, 0);
  Events events = Take(WM_FP_ENROL_EVENT);
  EXPECT_EQ(events.back(), (std::pair<int, int>{FP_ENROL_ENDED, FP_OUTCOME_FAILED}));
  std::vector<int> captures;
  for (const auto& frame : sensor.sent) {
    if (frame[3] == FP_CMD_CAPTURE) captures.push_back(frame[4]);
  }
  EXPECT_EQ(captures, (std::vector<int>{0, 1, 2, 3, 4}));
  // The enrol frame is the last one sent, so the failure ends the worker with no erase and no
  // further capture.
  EXPECT_EQ(sensor.sent.back()[3], FP_CMD_ENROL);
  EXPECT_FALSE(bridge.enrolData);
  EXPECT_EQ(bridge.enrolUserId, 0);
}

TEST_F(FpWorkersTest, SaveStoresTheFingerOrUndoesTheEnrolment) {
  // A finished enrolment as the enrol worker leaves it: ID 6 with its data buffer.
  bridge.enrolUserId = 6;
  bridge.enrolData.reset(new unsigned char[32]);
  bridge.CopySymbol(0, bridge.enrolSymbol);  // enrolled on the drive in slot 0
  RunSaveWorker(bridge, "left thumb");
  // Success posts lParam 0 and consumes the enrolment, so the fields below read empty.
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_SAVED, 0}}));
  auto list = GetFingerList(bridge, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 6);
  EXPECT_STREQ(list[0].name, "left thumb");
  EXPECT_EQ(sensor.CountSent(FP_CMD_ERASE_USER), 0);
  EXPECT_FALSE(bridge.enrolData);
  EXPECT_EQ(bridge.enrolUserId, 0);

  // enrolData was cleared by the first save and is not set again, so this erase happens with it
  // empty.
  bridge.enrolUserId = 7;
  // The next custom-block write fails. The save reports FP_SAVE_NOT_WRITTEN and erases ID 7 from
  // the sensor.
  fake.failCustomWrites = 1;
  bridge.CopySymbol(0, bridge.enrolSymbol);  // enrolled on the drive in slot 0
  RunSaveWorker(bridge, "right thumb");
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_SAVED, FP_SAVE_NOT_WRITTEN}}));
  ASSERT_EQ(sensor.CountSent(FP_CMD_ERASE_USER), 1);
  EXPECT_EQ(sensor.sent.back()[4], 7);
  // The list still holds only ID 6.
  EXPECT_EQ(GetFingerList(bridge, 0).size(), 1u);

  // An ID the table cannot hold (above 127) is refused and undone as well.
  bridge.enrolUserId = 200;
  bridge.CopySymbol(0, bridge.enrolSymbol);  // enrolled on the drive in slot 0
  RunSaveWorker(bridge, "little finger");
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_SAVED, -1}}));
  ASSERT_EQ(sensor.CountSent(FP_CMD_ERASE_USER), 2);
  EXPECT_EQ(sensor.sent.back()[4], 200);
  EXPECT_EQ(GetFingerList(bridge, 0).size(), 1u);

  // Without a finished enrolment there is nothing on the sensor to undo.
  bridge.enrolUserId = 0;
  bridge.CopySymbol(0, bridge.enrolSymbol);  // enrolled on the drive in slot 0
  RunSaveWorker(bridge, "no finger");
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_SAVED, -1}}));
  EXPECT_EQ(sensor.CountSent(FP_CMD_ERASE_USER), 2);
}

// No thread to be had: the page waiting for the worker still gets its answer,
// and a finger that cannot be saved is not left on the sensor.
TEST_F(FpWorkersTest, LaunchersWithoutAThreadPostTheFailure) {
  platform::FailNextThreadStarts(1);
  StartEnrolWorker(bridge, 0);
  // The enrol launcher still posts a failed end and leaves fpRunning at 0, although no worker ran
  // and nothing was sent.
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_ENDED, FP_OUTCOME_FAILED}}));
  EXPECT_EQ(bridge.fpRunning.load(), 0);
  EXPECT_TRUE(sensor.sent.empty());

  bridge.enrolUserId = 6;
  bridge.enrolData.reset(new unsigned char[32]);
  platform::FailNextThreadStarts(1);
  bridge.CopySymbol(0, bridge.enrolSymbol);  // enrolled on the drive in slot 0
  // The save launcher erases the finished ID 6 and clears the fields, as a failed write does.
  StartSaveWorker(bridge, "left thumb");
  EXPECT_EQ(Take(WM_FP_ENROL_EVENT), (Events{{FP_ENROL_SAVED, FP_SAVE_NOT_WRITTEN}}));
  ASSERT_EQ(sensor.CountSent(FP_CMD_ERASE_USER), 1);
  EXPECT_EQ(sensor.sent.back()[4], 6);
  EXPECT_EQ(bridge.enrolUserId, 0);
  EXPECT_FALSE(bridge.enrolData);
  EXPECT_TRUE(GetFingerList(bridge, 0).empty());
  // Reset so that thread starts in later tests are not made to fail.
  platform::FailNextThreadStarts(0);
}

// One scripted status reply: the call's return value, then the bytes placed at positions 3 and 4
// of the status buffer.
struct Status {
  int result;
  unsigned char underTest, match;
};

TEST_F(FpWorkersTest, VerificationReportsMismatchItsEndAndAMatch) {
  // Four polls with a non-matching finger yield a single FP_VERIFY_RESULT 1. Polls with no finger,
  // some of them failing, then lead to one FP_VERIFY_FAILURE_ENDS, and the final match posts
  // FP_VERIFY_RESULT 0.
  std::deque<Status> script = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
  for (int i = 0; i < 9; ++i) script.push_back({i % 2 ? 0 : 1, 0, 0});  // off, or query failed
  script.push_back({1, 0, 0});
  script.push_back({1, 1, 1});
  fake.fingerprintStatus = [&script](char*, unsigned char* status) {
    Status s = script.front();
    script.pop_front();
    status[3] = s.underTest;
    status[4] = s.match;
    return s.result;
  };
  bridge.fpRunning = 1;
  RunVerifyWorker(bridge, 0);
  EXPECT_EQ(Take(WM_FP_VERIFY_EVENT),
            (Events{{FP_VERIFY_RESULT, 1}, {FP_VERIFY_FAILURE_ENDS, 0}, {FP_VERIFY_RESULT, 0}}));
  // Polling stops at the match, having used every scripted status and no more.
  EXPECT_TRUE(script.empty());
  EXPECT_EQ(bridge.fpRunning.load(), 1);  // left as it was
}

TEST_F(FpWorkersTest, VerificationPausesOnEveryPollWithAFingerUnderTest) {
  // Byte 4 neither "no match" nor "match": the sensor is still deciding.
  int polls = 0;
  fake.fingerprintStatus = [&polls](char*, unsigned char* status) {
    status[3] = 1;
    // Code 2 on polls one to three, then 1 on the fourth, which is reported as FP_VERIFY_RESULT 0.
    status[4] = ++polls < 4 ? 2 : 1;
    return 1;
  };
  bridge.fpRunning = 1;
  RunVerifyWorker(bridge, 0);
  EXPECT_EQ(Take(WM_FP_VERIFY_EVENT), (Events{{FP_VERIFY_RESULT, 0}}));
  // Each undecided poll is followed by a 200 ms sleep. The fourth poll decides and ends the worker
  // without one.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{200, 200, 200}));
}

TEST_F(FpWorkersTest, VerificationEndsSilentlyWhenNotRunning) {
  bridge.fpRunning = 0;
  // With fpRunning already 0, the worker neither queries the status call nor posts anything.
  RunVerifyWorker(bridge, 0);
  EXPECT_TRUE(Take(WM_FP_VERIFY_EVENT).empty());
  EXPECT_EQ(fake.CountCalls("AP_GetFingerprintStatus_VendorEx"), 0);
}

}  // namespace
