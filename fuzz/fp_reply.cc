// Reply frames of the fingerprint sensor: the bytes the library hands back
// for each command, read by the fingerprint channel.
//
// Input: one byte choosing the operation, then the sensor's replies one after
// the other (8 or 40 bytes each, as the command asks). A receive for which
// too few bytes are left fails like a broken transfer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bridge/fp_channel.h"
#include "common/bridge/shared_entries.h"
#include "fuzz/fuzz_support.h"

namespace {

const std::uint8_t* g_next = nullptr;
std::size_t g_left = 0;

int Send(char*, unsigned char*, int length) { return length == 8 ? 1 : 0; }

int Receive(char*, unsigned char* frame, int length) {
  if (length < 0 || static_cast<std::size_t>(length) > g_left) return 0;
  std::memcpy(frame, g_next, static_cast<std::size_t>(length));
  g_next += length;
  g_left -= static_cast<std::size_t>(length);
  return 1;
}

const int kOwner = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  bridge::SharedEntries entries;
  entries.sendFingerprint = Send;
  entries.receiveFingerprint = Receive;
  bridge::SetSharedEntries(entries, &kOwner);
  g_next = data + 1;
  g_left = size - 1;
  const char* symbol = "fuzz-drive";
  switch (data[0] % 4) {
    case 0:
      FpIsFingerPresent(symbol);
      break;
    case 1: {
      // One enrolment as the enrolment page runs it: steps until done or failed.
      std::uint8_t counter = 0;
      std::uint8_t userId = 0;
      std::uint8_t enrolment[FP_DATA_SIZE];
      for (int step = 0; step < FP_CAPTURES_PER_ENROLMENT + 1; ++step) {
        if (FpEnrollStep(symbol, &counter, &userId, enrolment) != FP_ENROLL_MORE) break;
      }
      fuzz::Check(counter <= FP_CAPTURES_PER_ENROLMENT);
      break;
    }
    case 2:
      FpEraseUser(symbol, static_cast<std::uint8_t>(size));
      break;
    default: {
      std::uint16_t value = 0;
      std::uint8_t block[FP_DATA_SIZE];
      FingerPrintCommand(symbol, FP_CMD_ENROL, 7, true, &value, block);
      break;
    }
  }
  bridge::WithdrawSharedEntries(&kOwner);
  return 0;
}
