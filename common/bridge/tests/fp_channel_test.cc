/*
 * Checks the fingerprint command channel against a scripted sensor bound to a fake library,
 * looking at the frames it sends and at how replies become results. FingerPrintCommand builds and
 * exchanges one frame, and FpIsFingerPresent, FpEnrollStep and FpEraseUser run through it. The
 * tests inspect sensor.sent, where byte 3 of each frame is the command and byte 4 its parameter.
 * One fixture sensor serves every iteration of a case loop, so each case resets the log or the
 * script before its call.
 */
#include "common/bridge/fp_channel.h"

#include <gtest/gtest.h>

#include "common/bridge/bridge_api.h"
#include "common/bridge/diagnostic_sink.h"
#include "common/bridge/tests/scripted_sensor.h"

namespace {

constexpr char kSymbol[] = "\\\\?\\usbstor#orlu#0\\x";

class FpChannelTest : public testing::Test {
 protected:
  // Binding the fake into the bridge must come before any call, so that every exchange below
  // reaches the scripted sensor.
  void SetUp() override { fake.Bind(bridge); }
  FakeLibrary fake;
  BridgeApi bridge;
  // Built from fake, which is declared and constructed before it.
  ScriptedSensor sensor{fake};
};

TEST_F(FpChannelTest, CommandFramesCarryTheirChecksum) {
  struct Case {
    std::uint8_t command, parameter;
    std::vector<std::uint8_t> frame;
  } const cases[] = {
      {FP_CMD_CAPTURE, 0x02, {0x6C, 0x63, 0x62, 0x51, 0x02, 0x00, 0x18, 0x00}},
      {FP_CMD_FINGER_DETECT,
       0x00,
       {0x6C, 0x63, 0x62, 0x10, 0x00, 0x00, 0xD5, 0x00}},                      // wraps below zero
      {FP_CMD_ENROL, 0xFF, {0x6C, 0x63, 0x62, 0x7F, 0xFF, 0x00, 0x43, 0x00}},  // wraps above 255
  };
  for (const Case& c : cases) {
    // Each command must be the only frame sent, so the log is emptied for each case.
    sensor.sent.clear();
    // Only the outgoing frame is checked here, so both reply outputs are passed as null.
    FingerPrintCommand(kSymbol, c.command, c.parameter, false, nullptr, nullptr);
    ASSERT_EQ(sensor.sent.size(), 1u);
    EXPECT_EQ(sensor.sent[0], c.frame) << std::hex << int(c.command);
  }
}

TEST_F(FpChannelTest, RepliesAreCheckedInOrder) {
  struct Case {
    const char* what;
    // After returnVal and value, the flags select a failed transport, a bad magic, a wrong command
    // echo and a flipped checksum byte, as the case names label them.
    SensorReply reply;
    bool longReply;
    int expected;
  } const cases[] = {
      {"good short", {0, 0x1234}, false, 0},
      {"good long", {}, true, 0},
      {"sensor error wins over garbage", {5, 0, false, true, true, true}, false, 5},
      {"bad magic", {0, 0, false, true}, false, FP_ERR_BAD_REPLY},
      {"wrong echo", {0, 0, false, false, true}, false, FP_ERR_BAD_REPLY},
      {"flipped value byte", {0, 7, false, false, false, true}, false, FP_ERR_BAD_CHECKSUM},
      {"flipped data byte", {0, 0, false, false, false, true}, true, FP_ERR_BAD_CHECKSUM},
      {"transport", {0, 0, true}, false, FP_ERR_TRANSPORT},
  };
  // A sensor error code is returned as it is even with a bad magic, echo and checksum. Magic and
  // echo faults give FP_ERR_BAD_REPLY, checksum faults give FP_ERR_BAD_CHECKSUM, and a failed
  // exchange gives FP_ERR_TRANSPORT.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sensor.answer = [&c](std::uint8_t, std::uint8_t) { return c.reply; };
    // Sentinel: value is written only on success and keeps 0xBEEF after any error.
    std::uint16_t value = 0xBEEF;
    std::uint8_t data[32] = {};
    int result = FingerPrintCommand(kSymbol, FP_CMD_GET_AVAILABLE_ID, 0, true, &value,
                                    c.longReply ? data : nullptr);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(value, c.expected == 0 ? c.reply.value : 0xBEEF);  // untouched on failure
    if (c.longReply) {
      // 0xA7 is the first byte the scripted sensor puts in a long reply, and a still-zeroed buffer
      // shows nothing was copied on failure.
      EXPECT_EQ(data[0], c.expected == 0 ? 0xA7 : 0);
    }
  }
}

TEST_F(FpChannelTest, MissingSymbolSendsNothing) {
  // Both a null and an empty symbol are rejected before anything is sent, and FpEnrollStep rejects
  // them the same way.
  EXPECT_EQ(FingerPrintCommand(nullptr, FP_CMD_FINGER_DETECT, 0, false, nullptr, nullptr),
            FP_ERR_NO_TARGET);
  EXPECT_EQ(FingerPrintCommand("", FP_CMD_FINGER_DETECT, 0, false, nullptr, nullptr),
            FP_ERR_NO_TARGET);
  std::uint8_t counter = 0, id = 0;
  EXPECT_EQ(FpEnrollStep(kSymbol, &counter, &id, nullptr), FP_ERR_NO_TARGET);
  EXPECT_TRUE(sensor.sent.empty());
}

TEST_F(FpChannelTest, ExchangeRefusesWhatItsReplyBufferCannotHold) {
  std::uint8_t frame[8];
  BuildCommandFrame(FP_CMD_FINGER_DETECT, 0, frame);
  std::uint8_t reply[64] = {};
  // Non-positive lengths are refused, and so is 41, which is already over the limit. Nothing is
  // sent for any of them.
  for (int length : {0, -8, 41, 64}) {
    EXPECT_FALSE(FingerPrintExchange(kSymbol, frame, reply, length)) << length;
  }
  EXPECT_FALSE(FingerPrintExchange(nullptr, frame, reply, FP_SHORT_REPLY));
  EXPECT_TRUE(sensor.sent.empty());
  // The valid exchange comes only after the sent.empty() check, so that check covers the refusals
  // alone.
  EXPECT_TRUE(FingerPrintExchange(kSymbol, frame, reply, FP_SHORT_REPLY));
}

TEST_F(FpChannelTest, PresenceProbe) {
  struct Case {
    SensorReply reply;
    // Only FP_SENSOR_NO_FINGER, a failed exchange or a bad reply mean no finger. Any other sensor
    // code, such as 7, still counts as present.
    bool present;
  } const cases[] = {
      {{0}, true}, {{FP_SENSOR_NO_FINGER}, false}, {{0, 0, true}, false},
      {{7}, true}, {{0, 0, false, true}, false},
  };
  for (const Case& c : cases) {
    sensor.answer = [&c](std::uint8_t, std::uint8_t) { return c.reply; };
    EXPECT_EQ(FpIsFingerPresent(kSymbol), c.present) << int(c.reply.returnVal);
  }
}

TEST_F(FpChannelTest, FiveAcceptedCapturesEnrolWithTheLastOfferedId) {
  std::uint8_t counter = 0, id = 0, data[32] = {};
  int offers = 0;
  sensor.answer = [&](std::uint8_t command, std::uint8_t) -> SensorReply {
    if (command == FP_CMD_GET_AVAILABLE_ID)
      return {0, static_cast<std::uint16_t>(0x0100 + 10 + offers++)};
    if (command == FP_CMD_CAPTURE) return {0, 512};  // at the limit: accepted
    return {};
  };
  // Each of steps one to four takes an ID offer and a capture indexed by the counter, returns
  // FP_ENROLL_MORE and raises the counter by one.
  for (int step = 0; step < 4; ++step) {
    EXPECT_EQ(FpEnrollStep(kSymbol, &counter, &id, data), FP_ENROLL_MORE);
    EXPECT_EQ(counter, step + 1);
  }
  EXPECT_EQ(sensor.CountSent(FP_CMD_ENROL), 0);
  // The fifth accepted capture sends FP_CMD_ENROL with the last offered ID as its parameter and
  // fills data from the long reply.
  EXPECT_EQ(FpEnrollStep(kSymbol, &counter, &id, data), 0);
  EXPECT_EQ(sensor.CountSent(FP_CMD_ENROL), 1);
  EXPECT_EQ(id, 14);  // low byte of the fifth offer
  EXPECT_EQ(sensor.sent.back()[4], 14);
  EXPECT_EQ(data[0], 0xA7);
  // Capture indexes 0..4 were sent as parameters.
  std::vector<int> indexes;
  for (const auto& f : sensor.sent) {
    if (f[3] == FP_CMD_CAPTURE) indexes.push_back(f[4]);
  }
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(FpChannelTest, RefusedCapturesKeepTheCounter) {
  std::uint8_t counter = 2, id = 0, data[32] = {};
  // Three refusals: a similarity of 513, one above the accepted 512; sensor error 9, passed
  // through; and a transport failure.
  sensor.captures = {{0, 513}, {9}, {0, 0, true}};
  EXPECT_EQ(FpEnrollStep(kSymbol, &counter, &id, data), FP_ERR_TOO_SIMILAR);
  EXPECT_EQ(FpEnrollStep(kSymbol, &counter, &id, data), 9);
  EXPECT_EQ(FpEnrollStep(kSymbol, &counter, &id, data), FP_ERR_TRANSPORT);
  // No refusal moves the counter, so a retry repeats capture index 2.
  EXPECT_EQ(counter, 2);
  sensor.answer = [](std::uint8_t command, std::uint8_t) -> SensorReply {
    // Now the ID offer itself fails, with sensor code 4.
    return command == FP_CMD_GET_AVAILABLE_ID ? SensorReply{4} : SensorReply{};
  };
  EXPECT_EQ(FpEnrollStep(kSymbol, &counter, &id, data), 4);
  EXPECT_EQ(sensor.CountSent(FP_CMD_CAPTURE), 3);  // none after a failed offer
}

TEST_F(FpChannelTest, EraseAcceptsUnknownUser) {
  struct Case {
    std::uint8_t sensorResult;
    int expected;
  } const cases[] = {{0, 0}, {FP_SENSOR_ERASE_UNKNOWN, 0}, {12, 12}};
  for (const Case& c : cases) {
    // FP_SENSOR_ERASE_UNKNOWN counts as success, while other sensor codes such as 12 are returned.
    // The erase frame carries user 5 as its parameter.
    sensor.eraseResult = c.sensorResult;
    EXPECT_EQ(FpEraseUser(kSymbol, 5), c.expected);
    EXPECT_EQ(sensor.sent.back()[3], FP_CMD_ERASE_USER);
    EXPECT_EQ(sensor.sent.back()[4], 5);
  }
}

// Global because the sink is a plain function pointer and cannot carry captured state.
std::vector<std::string> g_lines;
void CollectLine(const char* line) { g_lines.emplace_back(line); }

TEST_F(FpChannelTest, TraceLinesGoToTheSink) {
  bridge::SetDiagnosticSink(&CollectLine);
  g_lines.clear();
  FingerPrintCommand(kSymbol, FP_CMD_CAPTURE, 2, true, nullptr, nullptr);
  // The sink is cleared before the checks so that no later call writes into g_lines.
  bridge::SetDiagnosticSink(nullptr);
  auto has = [](const std::string& text) {
    for (const auto& line : g_lines) {
      if (line == text) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("Begin, command = 0x51, parameter = 0x02."));
  EXPECT_TRUE(has("sendcmd= 6c 63 62 51 02 00 18 00\n"));
  EXPECT_TRUE(has("output[0] = 0x6c."));

  g_lines.clear();
  bridge::SetDiagnosticSink(&CollectLine);
  FpIsFingerPresent(kSymbol);
  bridge::SetDiagnosticSink(nullptr);
  // FpIsFingerPresent logs that it runs FingerPrintCommand, so the probe goes through the same
  // channel.
  EXPECT_TRUE(has("Run FingerPrintCommand()."));
}

}  // namespace
