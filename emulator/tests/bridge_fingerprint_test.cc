// The emulated fingerprint sensor through the bridge library: command and
// reply frames with their checksums, the enrolment sequence, the status
// block, the unlock switch, a locked drive opened by a finger, and a drive
// without a sensor.
#include <ostream>

#include "emulator/tests/bridge_test_support.h"

namespace drivesim::testing {
namespace {

// Sums the bytes in [from, to) and subtracts 0x3B, keeping the low byte. For the reply with bytes
// 3..6 of 0x51, 0x00, 0x64, 0x00, the sum is 0xB5, and 0xB5 - 0x3B gives 0x7A.
unsigned char Checksum(const std::vector<unsigned char>& frame, std::size_t from, std::size_t to) {
  unsigned sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += frame[i];
  return static_cast<unsigned char>(sum - 0x3B);
}

// Derived fixtures set attach_options_ in their constructors, which run before SetUp, so the drive
// is attached with their options.
class FingerprintTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    id_ = sim().Attach(attach_options_);
    symbol_ = OnlySymbol();
  }

  // Sends one command frame and reads a reply of `reply_length` bytes; an
  // empty reply when either entry failed.
  std::vector<unsigned char> Exchange(unsigned char command, unsigned char parameter,
                                      int reply_length = 8) {
    // Command frame: three header bytes, the command, the parameter, a zero, the checksum and a
    // zero. Detect (0x10, 0) gets 0x10 - 0x3B, which wraps to 0xD5.
    unsigned char frame[8] = {0x6C,
                              0x63,
                              0x62,
                              command,
                              parameter,
                              0,
                              static_cast<unsigned char>(command + parameter - 0x3B),
                              0};
    // An empty reply, followed by .at(4) in a caller, throws std::out_of_range, and gtest reports
    // that as a failure of the test.
    if (lib.AP_SendFingerprint(symbol_.get(), frame, 8) == 0) return {};
    std::vector<unsigned char> reply(static_cast<std::size_t>(reply_length), 0);
    if (lib.AP_ReceiveFingerprint(symbol_.get(), reply.data(), reply_length) == 0) return {};
    return reply;
  }

  std::array<unsigned char, 8> Status() {
    std::array<unsigned char, 8> status{};
    // EXPECT rather than ASSERT, so a failed call still returns the all-zero block and the test
    // goes on.
    EXPECT_EQ(lib.AP_GetFingerprintStatus_VendorEx(symbol_.get(), status.data()), 1);
    return status;
  }

  void Cli(const std::string& args) { ASSERT_EQ(sim().Run(args).exit_code, 0) << args; }

  const char* attach_options_ = "";
  int id_ = 0;
  Symbol symbol_;
};

// `result` is expected in reply byte 4, and `value` is the little-endian 16-bit number in bytes 5
// and 6.
struct FrameCase {
  const char* name;
  std::vector<std::string> script;  // drivesim commands run first
  unsigned char command;
  unsigned char parameter;
  unsigned char result;
  unsigned value;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class FrameTest : public FingerprintTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, RepliesWithAWellFormedShortFrame) {
  const FrameCase& c = GetParam();
  for (const std::string& command : c.script) Cli(command);
  const auto reply = Exchange(c.command, c.parameter);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(reply[0], 0x6C);
  // Reply headers have the second and third bytes swapped compared with command frames.
  EXPECT_EQ(reply[1], 0x62);
  EXPECT_EQ(reply[2], 0x63);
  EXPECT_EQ(reply[3], c.command);
  EXPECT_EQ(reply[4], c.result);
  // For example, 513 is 0x0201, which arrives as reply[5] = 0x01 and reply[6] = 0x02.
  EXPECT_EQ(reply[5] | reply[6] << 8, static_cast<int>(c.value));
  EXPECT_EQ(reply[7], Checksum(reply, 3, 7));
}

// The names also become the test names. With users 1 and 3 enrolled, the lowest free ID offered is
// 2; erasing the unenrolled user 9 answers 144.
INSTANTIATE_TEST_SUITE_P(
    Commands, FrameTest,
    ::testing::Values(
        FrameCase{"DetectWithoutFinger", {}, 0x10, 0, 178, 0},
        FrameCase{"DetectWithFinger", {"finger down"}, 0x10, 0, 0, 0},
        FrameCase{"OffersLowestFreeId", {"finger enrol 1", "finger enrol 3"}, 0x74, 0, 0, 2},
        FrameCase{
            "CaptureAnswersSimilarity", {"finger down", "finger similarity 513"}, 0x51, 0, 0, 513},
        FrameCase{"CaptureWithoutFinger", {}, 0x51, 0, 178, 0},
        FrameCase{"EraseUnknownUser", {}, 0x73, 9, 144, 0},
        FrameCase{"EraseEnrolledUser", {"finger enrol 9"}, 0x73, 9, 0, 0}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST_F(FingerprintTest, CaptureFrameExampleRoundTrips) {
  Cli("finger down");
  // Captures 0 and 1 come first, so the hand-built frame with index 2 is in sequence.
  ASSERT_EQ(Exchange(0x51, 0).at(4), 0);
  ASSERT_EQ(Exchange(0x51, 1).at(4), 0);
  // The third capture: 0x51 with parameter 2: checksum 0x51 + 0x02 - 0x3B = 0x18.
  unsigned char frame[8] = {0x6C, 0x63, 0x62, 0x51, 0x02, 0x00, 0x18, 0x00};
  ASSERT_NE(lib.AP_SendFingerprint(symbol_.get(), frame, 8), 0);
  unsigned char reply[8] = {};
  ASSERT_NE(lib.AP_ReceiveFingerprint(symbol_.get(), reply, 8), 0);
  // Similarity 100 (0x64); checksum 0x51 + 0x64 - 0x3B = 0x7A.
  const unsigned char expected[8] = {0x6C, 0x62, 0x63, 0x51, 0x00, 0x64, 0x00, 0x7A};
  EXPECT_EQ(std::memcmp(reply, expected, 8), 0);
}

TEST_F(FingerprintTest, EnrolmentStoresTheOfferedIdAndReturnsItsDataBlock) {
  Cli("finger down");
  const auto offered = Exchange(0x74, 0);
  ASSERT_EQ(offered.size(), 8u);
  const unsigned char user = offered[5];
  EXPECT_EQ(user, 1);
  for (unsigned char capture = 0; capture < 5; ++capture) {
    EXPECT_EQ(Exchange(0x51, capture).at(4), 0);
  }
  // The enrol command answers with a 40-byte block whose checksum in byte 39 covers bytes 3 to 38.
  const auto enrolled = Exchange(0x7F, user, 40);
  ASSERT_EQ(enrolled.size(), 40u);
  EXPECT_EQ(enrolled[0], 0x6C);
  EXPECT_EQ(enrolled[3], 0x7F);
  EXPECT_EQ(enrolled[4], 0);
  EXPECT_EQ(enrolled[39], Checksum(enrolled, 3, 39));
  EXPECT_EQ(sim().Drive(id_)["fingerprints"][0].asInt(), user);
  EXPECT_EQ(Exchange(0x74, 0).at(5), 2);  // the next enrolment gets the next ID
}

// One step of an enrolment: a command frame and the sensor's return value,
// or the finger lifted or laid down.
struct EnrolStep {
  int command;  // kLift, kTouch or a command code
  unsigned char parameter;
  unsigned char result;
};
// These are negative so they cannot clash with a command byte of 0 to 255 held in the int field.
constexpr int kLift = -1;
constexpr int kTouch = -2;
constexpr unsigned char kOutOfSequence = 0x05;
constexpr unsigned char kBadParameter = 0x02;

struct EnrolCase {
  const char* name;
  std::vector<EnrolStep> steps;
  bool enrolled;  // user 1 is enrolled in the end
};

void PrintTo(const EnrolCase& c, std::ostream* out) { *out << c.name; }

class EnrolSequenceTest : public FingerprintTest,
                          public ::testing::WithParamInterface<EnrolCase> {};

TEST_P(EnrolSequenceTest, SensorKeepsTheCapturesInOrder) {
  Cli("finger down");
  int index = 0;
  for (const EnrolStep& step : GetParam().steps) {
    // The count includes lift and touch steps, so a failure message names the step's place in the
    // case.
    ++index;
    if (step.command == kLift || step.command == kTouch) {
      Cli(step.command == kLift ? "finger up" : "finger down");
      continue;
    }
    const auto command = static_cast<unsigned char>(step.command);
    const auto reply = Exchange(command, step.parameter, command == 0x7F ? 40 : 8);
    ASSERT_FALSE(reply.empty()) << "step " << index;
    EXPECT_EQ(reply[4], step.result) << "step " << index;
  }
  const Json::Value fingerprints = sim().Drive(id_)["fingerprints"];
  // No case enrols any user but 1, so the list holds one entry or none.
  EXPECT_EQ(fingerprints.size(), GetParam().enrolled ? 1u : 0u);
}

// The five captures of a whole enrolment, after the ID offer.
std::vector<EnrolStep> OfferAndCaptures(std::vector<EnrolStep> then) {
  // The ID offer, then capture indexes 0 to 4, each expecting result 0; the steps in `then`
  // follow.
  std::vector<EnrolStep> steps = {{0x74, 0, 0}, {0x51, 0, 0}, {0x51, 1, 0},
                                  {0x51, 2, 0}, {0x51, 3, 0}, {0x51, 4, 0}};
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// In CaptureWithoutFingerDoesNotCount, the capture taken while the finger is lifted answers 178
// and does not advance the sequence, so index 2 is still out of order after the touch. In
// CapturesStartedAfresh, a new index 0 restarts the captures. In SecondEnrolmentNeedsNewCaptures,
// user 1 is kept while user 2 is refused.
INSTANTIATE_TEST_SUITE_P(
    Sequences, EnrolSequenceTest,
    ::testing::Values(
        EnrolCase{"Complete", OfferAndCaptures({{0x7F, 1, 0}}), true},
        EnrolCase{"EnrolWithoutCaptures", {{0x74, 0, 0}, {0x7F, 1, kOutOfSequence}}, false},
        EnrolCase{"EnrolAfterFourCaptures",
                  {{0x74, 0, 0},
                   {0x51, 0, 0},
                   {0x51, 1, 0},
                   {0x51, 2, 0},
                   {0x51, 3, 0},
                   {0x7F, 1, kOutOfSequence}},
                  false},
        EnrolCase{"SkippedCapture",
                  {{0x74, 0, 0}, {0x51, 0, 0}, {0x51, 2, kOutOfSequence}, {0x51, 1, 0}},
                  false},
        EnrolCase{"FirstCaptureNotZero", {{0x74, 0, 0}, {0x51, 1, kOutOfSequence}}, false},
        EnrolCase{"IndexBeyondFour", {{0x74, 0, 0}, {0x51, 5, kBadParameter}}, false},
        EnrolCase{"CaptureWithoutFingerDoesNotCount",
                  {{0x74, 0, 0},
                   {0x51, 0, 0},
                   {kLift, 0, 0},
                   {0x51, 1, 178},
                   {kTouch, 0, 0},
                   {0x51, 2, kOutOfSequence},
                   {0x51, 1, 0}},
                  false},
        // A caller that rejected a capture takes the same index again.
        EnrolCase{"RetakenCapture",
                  {{0x74, 0, 0},
                   {0x51, 0, 0},
                   {0x51, 1, 0},
                   {0x51, 1, 0},
                   {0x51, 2, 0},
                   {0x51, 3, 0},
                   {0x51, 4, 0},
                   {0x74, 0, 0},
                   {0x7F, 1, 0}},
                  true},
        EnrolCase{"IdNotOffered", OfferAndCaptures({{0x7F, 2, kBadParameter}}), false},
        EnrolCase{"IdWithoutOffer",
                  {{0x51, 0, 0},
                   {0x51, 1, 0},
                   {0x51, 2, 0},
                   {0x51, 3, 0},
                   {0x51, 4, 0},
                   {0x7F, 1, kBadParameter}},
                  false},
        EnrolCase{"CapturesStartedAfresh",
                  OfferAndCaptures({{0x51, 0, 0}, {0x7F, 1, kOutOfSequence}}), false},
        EnrolCase{"SecondEnrolmentNeedsNewCaptures",
                  OfferAndCaptures({{0x7F, 1, 0}, {0x74, 0, 0}, {0x7F, 2, kOutOfSequence}}), true}),
    [](const ::testing::TestParamInfo<EnrolCase>& info) { return info.param.name; });

// An ID offered before someone else took it is stale by the time of the
// enrol command.
TEST_F(FingerprintTest, EnrolmentOfAnIdTakenMeanwhileFails) {
  Cli("finger down");
  ASSERT_EQ(Exchange(0x74, 0).at(5), 1);
  for (unsigned char capture = 0; capture < 5; ++capture) {
    ASSERT_EQ(Exchange(0x51, capture).at(4), 0);
  }
  // The CLI enrols user 1 between the offer and the enrol command.
  Cli("finger enrol 1");
  EXPECT_EQ(Exchange(0x7F, 1, 40).at(4), kBadParameter);
}

TEST_F(FingerprintTest, MalformedCommandFramesAreAnsweredWithAnError) {
  // Byte 6 should be 0xD5 for detect with parameter 0, so the daemon sees a bad checksum. The
  // entry still accepts the frame, and the error shows in the reply's byte 4.
  unsigned char bad_checksum[8] = {0x6C, 0x63, 0x62, 0x10, 0, 0, 0x00, 0};
  ASSERT_NE(lib.AP_SendFingerprint(symbol_.get(), bad_checksum, 8), 0);
  unsigned char reply[8] = {};
  ASSERT_NE(lib.AP_ReceiveFingerprint(symbol_.get(), reply, 8), 0);
  EXPECT_NE(reply[4], 0);
  // A frame shorter than eight bytes is refused by the entry itself.
  EXPECT_EQ(lib.AP_SendFingerprint(symbol_.get(), bad_checksum, 7), 0);
  // A reply is read once.
  EXPECT_EQ(lib.AP_ReceiveFingerprint(symbol_.get(), reply, 8), 0);
}

TEST_F(FingerprintTest, DamagedFramesCarryAWrongChecksumUntilCleared) {
  Cli("finger down");
  Cli("fail --damage-frames");
  auto reply = Exchange(0x10, 0);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(reply[4], 0);
  // The result byte stays good, and only the checksum is damaged.
  EXPECT_NE(reply[7], Checksum(reply, 3, 7));
  Cli("fail clear");
  reply = Exchange(0x10, 0);
  EXPECT_EQ(reply[7], Checksum(reply, 3, 7));
}

TEST_F(FingerprintTest, StatusReportsFingerMatchAndUnlockSwitch) {
  struct Step {
    std::string script;
    unsigned char finger, match, user;
  };
  Cli("finger enrol 4");
  // Byte 3 follows the finger, and bytes 4 and 5 follow the match and the matched user; nomatch
  // and a lifted finger clear both.
  const Step steps[] = {{"finger up", 0, 0, 0},
                        {"finger down", 1, 0, 0},
                        {"finger match 4", 1, 1, 4},
                        {"finger nomatch", 1, 0, 0},
                        {"finger up", 0, 0, 0}};
  for (const Step& step : steps) {
    Cli(step.script);
    const auto status = Status();
    EXPECT_EQ(status[3], step.finger) << step.script;
    EXPECT_EQ(status[4], step.match) << step.script;
    EXPECT_EQ(status[5], step.user) << step.script;
  }
  EXPECT_EQ(sim().Run("finger match 5").exit_code, 1);  // not enrolled

  EXPECT_EQ(Status()[6], 0);
  // The switch entry returns 0 on success, unlike the entries that return 1. Status byte 6 and the
  // daemon's fp_unlock both follow it.
  EXPECT_EQ(lib.AP_FingerPrintFunctControl(symbol_.get(), 1), 0);
  EXPECT_EQ(Status()[6], 1);
  EXPECT_TRUE(sim().Drive(id_)["fp_unlock"].asBool());
  EXPECT_EQ(lib.AP_FingerPrintFunctControl(symbol_.get(), 0), 0);
  EXPECT_EQ(Status()[6], 0);
}

class LockedFingerprintTest : public FingerprintTest {
 protected:
  // With a password and without --unlocked, the drive starts in state 3.
  LockedFingerprintTest() { attach_options_ = "--password abcd"; }
};

TEST_F(LockedFingerprintTest, SwitchRefusedOnLockedDrive) {
  EXPECT_NE(lib.AP_FingerPrintFunctControl(symbol_.get(), 1), 0);
  EXPECT_FALSE(sim().Drive(id_)["fp_unlock"].asBool());
  // No finger is down, so detect answers 178, as in the unlocked cases.
  EXPECT_EQ(Exchange(0x10, 0).at(4), 178);  // the sensor itself still answers
}

TEST_F(LockedFingerprintTest, MatchKeepsTheDriveLockedWithoutFingerprintUnlock) {
  Cli("finger enrol 3");
  Cli("finger match 3");
  EXPECT_EQ(Status()[4], 1);
  // The match shows in the status, but the switch is off, so the drive stays in state 3.
  EXPECT_EQ(SecurityState(symbol_), 3);
}

// A drive with a password, finger 3 enrolled and fingerprint unlock on,
// locked by a reset.
class FingerUnlockTest : public FingerprintTest {
 protected:
  FingerUnlockTest() { attach_options_ = "--password abcd --unlocked"; }
  void SetUp() override {
    FingerprintTest::SetUp();
    Cli("finger enrol 3");
    // The switch is turned on while the drive is still unlocked, because a locked drive refuses
    // it.
    ASSERT_EQ(lib.AP_FingerPrintFunctControl(symbol_.get(), 1), 0);
    // With no delay, the reset drive comes back at once, and WaitForDrives does not wait long.
    Cli("reenumerate-delay 0");
    ASSERT_EQ(lib.JMChipRstEx(symbol_.get()), 1);
    ASSERT_TRUE(WaitForDrives(1));
    ASSERT_EQ(SecurityState(symbol_), 3);
  }
};

TEST_F(FingerUnlockTest, MatchShowsInTheStatusThenTheDriveReturnsUnlocked) {
  Cli("finger nomatch");
  EXPECT_EQ(Status()[4], 0);
  EXPECT_EQ(SecurityState(symbol_), 3);

  // The long delay keeps the drive off the bus, so the status read after the match falls between
  // the match and the drive's return.
  Cli("reenumerate-delay 60000");  // the drive stays off the bus until told
  Cli("finger match 3");
  const auto status = Status();
  EXPECT_EQ(status[4], 1);
  EXPECT_EQ(status[5], 3);
  EXPECT_TRUE(ListSymbols().empty());  // re-enumerating
  Cli("reenumerate-delay 0");
  ASSERT_TRUE(WaitForDrives(1));
  EXPECT_EQ(SecurityState(symbol_), 2);
  EXPECT_FALSE(sim().Drive(id_)["locked"].asBool());
}

// Nobody reads the status: the drive opens by itself a moment later.
TEST_F(FingerUnlockTest, MatchOpensTheDriveWithoutAStatusQuery) {
  Cli("finger match 3");
  // Polls for up to the default 20 seconds.
  EXPECT_TRUE(DriveSim::WaitUntil([&] { return SecurityState(symbol_) == 2; }));
}

class NoSensorTest : public FingerprintTest {
 protected:
  NoSensorTest() { attach_options_ = "--no-sensor"; }
};

TEST_F(NoSensorTest, SensorEntriesFail) {
  // Exchange is empty because AP_SendFingerprint fails without a sensor.
  EXPECT_TRUE(Exchange(0x10, 0).empty());
  unsigned char status[8] = {};
  EXPECT_EQ(lib.AP_GetFingerprintStatus_VendorEx(symbol_.get(), status), 0);
  EXPECT_NE(lib.AP_FingerPrintFunctControl(symbol_.get(), 1), 0);
  // The CLI also refuses finger commands for a drive without a sensor.
  EXPECT_EQ(sim().Run("finger down").exit_code, 1);
}

}  // namespace
}  // namespace drivesim::testing
