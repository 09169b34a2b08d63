// The password hint kept in the custom-data block: read from a block anyone
// may have written, then written and read back the way the password pages and
// the unlock page do it.
//
// Input: a flag byte (bit 0: give the block a valid checksum), the block
// (512 bytes), then the hint text. The hint written must read back as its own
// first 16 UTF-16 units (whole characters), and what was read back must read
// back unchanged when written again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/shared_entries.h"
#include "fuzz/fuzz_support.h"

using fuzz::Check;

namespace {

std::uint8_t g_drive[kCustomDataSize];

int ReadDrive(char*, unsigned char* data, int length) {
  if (length != kCustomDataSize) return 0;
  std::memcpy(data, g_drive, kCustomDataSize);
  return 1;
}

int WriteDrive(char*, unsigned char* data, int length) {
  if (length != kCustomDataSize) return 0;
  std::memcpy(g_drive, data, kCustomDataSize);
  return 1;
}

const int kOwner = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  std::memset(g_drive, 0, sizeof g_drive);
  const std::size_t blockBytes = std::min<std::size_t>(size - 1, kCustomDataSize);
  std::memcpy(g_drive, data + 1, blockBytes);
  if (data[0] & 1) g_drive[kChecksumOffset] = CustomDataChecksum(g_drive);
  const std::string hint(reinterpret_cast<const char*>(data + 1 + blockBytes),
                         size - 1 - blockBytes);

  bridge::SharedEntries entries;
  entries.readCustomData = ReadDrive;
  entries.writeCustomData = WriteDrive;
  bridge::SetSharedEntries(entries, &kOwner);
  BridgeApi bridge;

  // Whatever the block holds, the hint shown is terminated text.
  const std::string shown = ReadPasswordHint(bridge);
  Check(shown.find('\0') == std::string::npos && shown.size() <= kHintUnits * 3);

  std::uint8_t table[kHintOffset];
  std::memcpy(table, g_drive, sizeof table);
  Check(WritePasswordHint(bridge, hint));
  // The hint leaves the finger table alone and never stores a password.
  Check(std::memcmp(table, g_drive, sizeof table) == 0);
  for (int i = kPasswordAreaOffset; i < kPasswordAreaOffset + kPasswordAreaBytes; ++i) {
    Check(g_drive[i] == 0);
  }
  const std::string readBack = ReadPasswordHint(bridge);
  std::size_t units = 0;
  if (fuzz::PlainUtf8(hint, &units)) {
    Check(hint.compare(0, readBack.size(), readBack) == 0);
    if (units <= kHintUnits) Check(readBack == hint);
  }
  Check(WritePasswordHint(bridge, readBack));
  Check(ReadPasswordHint(bridge) == readBack);
  bridge::WithdrawSharedEntries(&kOwner);
  return 0;
}
