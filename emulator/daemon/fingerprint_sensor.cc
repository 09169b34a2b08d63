/*
 * Simulates the drive's fingerprint sensor as state kept in Drive fields. AnswerFingerprintFrame
 * checks a command frame, dispatches on its command byte and builds a short or long reply.
 * Enrolment progress lives in captures_taken and offered_id, and enrolled users in the sorted
 * fingerprints list. An ID query records the offered ID and captures advance captures_taken;
 * enrolling needs both and then clears them through ResetSensorSession. FingerprintStatus copies
 * finger_down, finger_match and fp_unlock into an 8-byte block.
 */
#include "emulator/daemon/fingerprint_sensor.h"

#include <algorithm>

namespace drivesim {

namespace {

constexpr std::uint8_t kFingerDetect = 0x10;
constexpr std::uint8_t kCaptureAndExtract = 0x51;
constexpr std::uint8_t kEraseUser = 0x73;
constexpr std::uint8_t kAvailableId = 0x74;
constexpr std::uint8_t kEnrolUser = 0x7F;
constexpr int kCapturesPerEnrolment = 5;

std::vector<std::uint8_t> ShortReply(std::uint8_t command, std::uint8_t result,
                                     std::uint16_t value = 0) {
  // The value goes little-endian into bytes 5 and 6, and the checksum covers bytes 3 to 6. Command
  // 0x10 with result 0 and value 0 gives (0x10 − 0x3B) mod 256 = 0xD5.
  std::vector<std::uint8_t> reply = {0x6C,
                                     0x62,
                                     0x63,
                                     command,
                                     result,
                                     static_cast<std::uint8_t>(value & 0xFF),
                                     static_cast<std::uint8_t>(value >> 8),
                                     0};
  reply[7] = FrameChecksum(reply.data(), 3, 7);
  return reply;
}

std::vector<std::uint8_t> LongReply(std::uint8_t command,
                                    const std::array<std::uint8_t, 32>& data) {
  // Bytes 4 to 6 stay 0, the data fill bytes 7 to 38, and byte 39 holds the checksum of bytes 3 to
  // 38.
  std::vector<std::uint8_t> reply(kLongReplySize, 0);
  reply[0] = 0x6C;
  reply[1] = 0x62;
  reply[2] = 0x63;
  reply[3] = command;
  std::copy(data.begin(), data.end(), reply.begin() + 7);
  reply[39] = FrameChecksum(reply.data(), 3, 39);
  return reply;
}

// The enrolment result block the sensor hands out; its content means nothing
// to the callers, but it differs per drive and user.
std::array<std::uint8_t, 32> TemplateBlock(const Drive& drive, int user_id) {
  std::array<std::uint8_t, 32> block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    // User 1 on drive 0 gives 31, 38, 45 and so on, each step 7 more, modulo 256.
    block[i] = static_cast<std::uint8_t>(user_id * 31 + drive.id * 17 + static_cast<int>(i) * 7);
  }
  return block;
}

bool IsEnrolled(const Drive& drive, int user_id) {
  return std::find(drive.fingerprints.begin(), drive.fingerprints.end(), user_id) !=
         drive.fingerprints.end();
}

int LowestFreeId(const Drive& drive) {
  // With 1, 2 and 4 enrolled the answer is 3; 0 once all 100 IDs are taken.
  for (int id = 1; id <= kSensorMaxUserId; ++id) {
    if (!IsEnrolled(drive, id)) return id;
  }
  return 0;
}

}  // namespace

std::uint8_t FrameChecksum(const std::uint8_t* frame, std::size_t from, std::size_t to) {
  unsigned sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += frame[i];
  // The unsigned sum may wrap; the cast keeps the low 8 bits.
  return static_cast<std::uint8_t>(sum - 0x3B);
}

std::vector<std::uint8_t> AnswerFingerprintFrame(Drive& drive,
                                                 const std::uint8_t (&frame)[kCommandFrameSize]) {
  const std::uint8_t command = frame[3];
  const std::uint8_t parameter = frame[4];
  // Bytes 1 and 2 of the command header come in the opposite order to the reply header. A
  // malformed frame still has its command byte echoed.
  const bool well_formed = frame[0] == 0x6C && frame[1] == 0x63 && frame[2] == 0x62 &&
                           frame[5] == 0 && frame[6] == FrameChecksum(frame, 3, 6);
  if (!well_formed) return ShortReply(command, kSensorBadFrame);

  switch (command) {
    case kFingerDetect:
      return ShortReply(command, drive.finger_down ? 0 : kSensorNoFinger);
    case kAvailableId: {
      const int id = LowestFreeId(drive);
      if (id == 0) return ShortReply(command, kSensorFull);
      drive.offered_id = id;
      return ShortReply(command, 0, static_cast<std::uint16_t>(id));
    }
    case kCaptureAndExtract: {
      const int index = parameter;
      // The index is checked before the finger. After 0, 1 and 2, captures_taken is 3: index 3
      // raises it to 4, repeating 3 leaves it at 4, and index 2 is then out of sequence.
      if (index >= kCapturesPerEnrolment) return ShortReply(command, kSensorBadParameter);
      if (!drive.finger_down) return ShortReply(command, kSensorNoFinger);
      if (index == 0) {
        drive.captures_taken = 1;
      } else if (index == drive.captures_taken) {
        ++drive.captures_taken;
      } else if (index != drive.captures_taken - 1) {
        return ShortReply(command, kSensorOutOfSequence);
      }
      return ShortReply(command, 0, static_cast<std::uint16_t>(drive.similarity));
    }
    case kEnrolUser: {
      if (parameter == 0 || parameter > kSensorMaxUserId) {
        return ShortReply(command, kSensorBadParameter);
      }
      if (drive.captures_taken < kCapturesPerEnrolment) {
        return ShortReply(command, kSensorOutOfSequence);
      }
      // Only the ID just offered, and only while it is still free.
      if (parameter != drive.offered_id || IsEnrolled(drive, parameter)) {
        return ShortReply(command, kSensorBadParameter);
      }
      drive.fingerprints.push_back(parameter);
      // Keeps the list ascending.
      std::sort(drive.fingerprints.begin(), drive.fingerprints.end());
      // A further enrolment therefore needs a new offer and five new captures.
      ResetSensorSession(drive);
      return LongReply(command, TemplateBlock(drive, parameter));
    }
    case kEraseUser: {
      if (!IsEnrolled(drive, parameter)) return ShortReply(command, kSensorUnknownUser);
      std::erase(drive.fingerprints, static_cast<int>(parameter));
      // A removed user can no longer be reported as the match.
      if (drive.finger_match == parameter) drive.finger_match = kNoMatch;
      return ShortReply(command, 0);
    }
    default:
      return ShortReply(command, kSensorUnknownCommand);
  }
}

std::array<std::uint8_t, 8> FingerprintStatus(const Drive& drive) {
  std::array<std::uint8_t, 8> status{};
  status[0] = 1;
  status[3] = drive.finger_down ? 1 : 0;
  // A match is reported only while a finger lies on the sensor.
  const bool matched = drive.finger_down && drive.finger_match != kNoMatch;
  status[4] = matched ? 1 : 0;
  status[5] = matched ? static_cast<std::uint8_t>(drive.finger_match) : 0;
  status[6] = drive.fp_unlock ? 1 : 0;
  return status;
}

void ResetSensorSession(Drive& drive) {
  drive.captures_taken = 0;
  drive.offered_id = 0;
}

}  // namespace drivesim
