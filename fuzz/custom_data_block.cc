// The drive's 512-byte custom-data block, which anyone holding the drive can
// write: loaded, listed and changed through the finger table operations.
//
// Input: a flag byte (bit 0: give the block a valid checksum), the block
// (512 bytes, missing ones are zeros), then operations of the form
// kind, id, name length, name bytes. After each change the block is read back
// from the drive: an added or renamed finger must be there under its name, a
// deleted one gone, and the hint part of the block untouched.
#include "common/bridge/custom_data_block.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/bridge/bridge_api.h"
#include "common/bridge/fp_channel.h"
#include "common/bridge/shared_entries.h"
#include "fuzz/fuzz_support.h"

using fuzz::Check;

namespace {

std::uint8_t g_drive[kCustomDataSize];
bool g_writeFails = false;
std::uint8_t g_lastCommand = 0;

int ReadDrive(char*, unsigned char* data, int length) {
  if (length != kCustomDataSize) return 0;
  std::memcpy(data, g_drive, kCustomDataSize);
  return 1;
}

int WriteDrive(char*, unsigned char* data, int length) {
  if (length != kCustomDataSize || g_writeFails) return 0;
  std::memcpy(g_drive, data, kCustomDataSize);
  return 1;
}

// A sensor that accepts every command (erasing a user succeeds).
int Send(char*, unsigned char* frame, int) {
  g_lastCommand = frame[3];
  return 1;
}
int Receive(char*, unsigned char* reply, int length) {
  std::memset(reply, 0, static_cast<std::size_t>(length));
  reply[0] = 0x6C;
  reply[1] = 0x62;
  reply[2] = 0x63;
  reply[3] = g_lastCommand;
  reply[length - 1] = FrameChecksum(reply, length - 1);
  return 1;
}

const int kOwner = 0;
const char kSymbol[] = "fuzz-drive";

int CountId(const std::uint8_t* block, int id) {
  int count = 0;
  for (int slot = 0; slot < MAXUSERNUM; ++slot) {
    count += static_cast<std::int8_t>(block[slot * 32]) == id;
  }
  return count;
}

// The record with `id` as the drive holds it now.
const FpUser* Stored(int id) {
  for (int slot = 0; slot < MAXUSERNUM; ++slot) {
    if (static_cast<std::int8_t>(g_drive[slot * 32]) == id) {
      return reinterpret_cast<const FpUser*>(g_drive + slot * 32);
    }
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const std::uint8_t flags = data[0];
  std::memset(g_drive, 0, sizeof g_drive);
  std::size_t blockBytes = std::min<std::size_t>(size - 1, kCustomDataSize);
  std::memcpy(g_drive, data + 1, blockBytes);
  if (flags & 1) g_drive[kChecksumOffset] = CustomDataChecksum(g_drive);
  g_writeFails = false;

  bridge::SharedEntries entries;
  entries.readCustomData = ReadDrive;
  entries.writeCustomData = WriteDrive;
  entries.sendFingerprint = Send;
  entries.receiveFingerprint = Receive;
  bridge::SetSharedEntries(entries, &kOwner);
  BridgeApi bridge;

  // The listing of the main window; an invalid block is replaced by zeros.
  for (const FpListItem& item : GetFingerList(bridge, 0)) {
    Check(item.id > 0 && ::strnlen(item.name, sizeof item.name) < sizeof item.name);
  }
  const bool valid = g_drive[kChecksumOffset] == CustomDataChecksum(g_drive);
  Check(valid);

  const std::uint8_t* op = data + 1 + blockBytes;
  const std::uint8_t* end = data + size;
  while (end - op >= 3) {
    const std::uint8_t kind = op[0];
    const int id = static_cast<std::int8_t>(op[1]);
    const std::size_t nameLength =
        std::min<std::size_t>(op[2], static_cast<std::size_t>(end - op - 3));
    const std::string name(reinterpret_cast<const char*>(op + 3), nameLength);
    op += 3 + nameLength;

    std::uint8_t before[kCustomDataSize];
    std::memcpy(before, g_drive, sizeof before);
    FpUser user{};
    user.id = static_cast<std::int8_t>(id);
    SetUserName(&user, name);
    const std::string expectedName = GetUserName(user);
    int result = -1;
    switch (kind % 5) {
      case 0:
        result = AddFingerUser(kSymbol, user);
        if (result == 0) {
          // A block written elsewhere may hold the id twice: the first
          // record is replaced, later ones stay.
          const int had = CountId(before, id);
          Check(CountId(g_drive, id) == (had > 0 ? had : 1));
          Check(GetUserName(*Stored(id)) == expectedName);
        }
        break;
      case 1:
        result = DeleteFingerUser(kSymbol, user);
        if (result == 0) Check(CountId(g_drive, id) == CountId(before, id) - 1);
        break;
      case 2: {
        // Renaming: the record read afresh, its name replaced, saved whole.
        std::uint8_t buffer[kCustomDataSize];
        UserConfig view;
        if (LoadUserConfig(kSymbol, &view, buffer)) {
          if (FpUser* found = vsFindUsers(&view, id)) {
            FpUser renamed = *found;
            SetUserName(&renamed, name);
            result = UpdateUser(kSymbol, &view, &renamed);
            if (result == 0) Check(GetUserName(*Stored(id)) == expectedName);
          }
        }
        break;
      }
      case 3: {
        FpUser users[kMaxListedFingers];
        int count = 0;
        Check(ListFingerUsers(kSymbol, users, &count));
        Check(count >= 0 && count <= kMaxListedFingers);
        for (int i = 0; i < count; ++i) Check(users[i].id > 0);
        break;
      }
      default:
        g_writeFails = !g_writeFails;
        break;
    }
    // The table operations never touch the hint, the flag or the rest.
    Check(std::memcmp(before + kHintOffset, g_drive + kHintOffset, kChecksumOffset - kHintOffset) ==
          0);
    // A failed operation leaves the drive as it was.
    if (result != 0) Check(std::memcmp(before, g_drive, sizeof before) == 0);
    Check(g_drive[kChecksumOffset] == CustomDataChecksum(g_drive));
  }
  bridge::WithdrawSharedEntries(&kOwner);
  return 0;
}
