/*
 * Reads, edits and writes back the drive's 512-byte custom-data block through the shared
 * custom-data entries. Each public operation loads the block into its own stack buffer with
 * LoadUserConfig, which checks the checksum and replaces an invalid block on the drive with zeros.
 * The operation then changes records or the hint in that buffer and writes it whole with
 * SaveUserConfig, which recomputes the checksum first. UserConfig only points into the caller's
 * buffer and counts the used records. Names and hints pass between UTF-8 and fixed UTF-16LE fields
 * through bounded conversions.
 */
#include "common/bridge/custom_data_block.h"

#include <cstring>

#include "common/bridge/bounded_text.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/diagnostic_sink.h"
#include "common/bridge/fp_channel.h"
#include "common/bridge/shared_entries.h"
#include "platform/secure_zero.h"

using bridge::Trace;

namespace {

// Slot i starts at byte i*32, so slot 13 ends at byte 447, just before the hint.
FpUser* Slot(UserConfig* view, int slot) {
  return reinterpret_cast<FpUser*>(view->block + slot * static_cast<int>(sizeof(FpUser)));
}

// Without the shared entries (nothing published) the read fails. The symbol goes into a zeroed
// 64-byte buffer because the entry takes a writable pointer, and at most 63 characters are kept.
bool ReadBlock(const char* driveSymbol, std::uint8_t* buffer) {
  auto read = bridge::GetSharedEntries().readCustomData;
  if (!read || !driveSymbol) return false;
  char symbol[64] = {};
  std::strncpy(symbol, driveSymbol, sizeof symbol - 1);
  return read(symbol, buffer, kCustomDataSize) != 0;
}

bool WriteBlock(const char* driveSymbol, std::uint8_t* buffer) {
  auto write = bridge::GetSharedEntries().writeCustomData;
  if (!write || !driveSymbol) return false;
  char symbol[64] = {};
  std::strncpy(symbol, driveSymbol, sizeof symbol - 1);
  int result = write(symbol, buffer, kCustomDataSize);
  Trace("WriteCustomData(), res = %d.", result);
  return result != 0;
}

// "<name>= xx xx ...\n"
void TraceBytes(const char* name, const std::uint8_t* bytes, int count) {
  // Three characters per byte plus a terminator: 512 bytes need 1537.
  char text[kCustomDataSize * 3 + 1];
  bridge::FormatHexBytes(bytes, count, text, sizeof text);
  Trace("%s=%s\n", name, text);
}

}  // namespace

std::uint8_t CustomDataChecksum(const std::uint8_t* block) {
  unsigned sum = 0;
  // Only bytes 0..479 are summed, so the hint flag and the password area do not affect the
  // checksum. Bytes summing to 300 give 44.
  for (int i = 0; i < kChecksummedBytes; ++i) sum += block[i];
  return static_cast<std::uint8_t>(sum);
}

UserConfig* LoadUserConfig(const char* driveSymbol, UserConfig* view, std::uint8_t* buffer) {
  // The view is reset first, so after a failed read GetUserAt and vsFindUsers refuse it.
  view->initialised = 0;
  view->userNum = 0;
  view->block = buffer;
  if (!ReadBlock(driveSymbol, buffer)) {
    Trace("Errro, Read Custon Data!");
    return nullptr;
  }
  {
    // Blocks written elsewhere may hold a password copy: never trace it.
    std::uint8_t shown[kCustomDataSize];
    std::memcpy(shown, buffer, sizeof shown);
    std::memset(shown + kPasswordAreaOffset, 0, kPasswordAreaBytes);
    TraceBytes("customdata", shown, kCustomDataSize);
  }
  // An all-zero block has sum 0 and stores 0 at byte 511, so a block zeroed here passes the check
  // on the next load.
  if (buffer[kChecksumOffset] != CustomDataChecksum(buffer)) {
    std::memset(buffer, 0, kCustomDataSize);
    if (!WriteBlock(driveSymbol, buffer)) {
      Trace("Error, WriteCustomData(), res = %d.", 0);
      return nullptr;
    }
    // The fresh block has no users, so userNum stays 0.
    view->initialised = 1;
    return view;
  }
  view->initialised = 1;
  // GetUserAt only returns used records, so the loop stops at the first index past the last of
  // them.
  for (int i = 0; i < MAXUSERNUM; ++i) {
    if (!GetUserAt(view, i)) break;
    ++view->userNum;
    Trace("guc.userNum++ = %d.", view->userNum);
  }
  return view;
}

int SaveUserConfig(const char* driveSymbol, UserConfig* view) {
  // The checksum is recomputed from the buffer as it stands, so callers may edit any bytes before
  // saving.
  view->block[kChecksumOffset] = CustomDataChecksum(view->block);
  return WriteBlock(driveSymbol, view->block) ? 0 : FP_ERR_TABLE_WRITE;
}

FpUser* GetUserAt(UserConfig* view, int index) {
  if (index >= MAXUSERNUM || index < 0) {
    Trace("Begin, MAXUSERNUM = %d.", MAXUSERNUM);
    return nullptr;
  }
  if (!view || !view->initialised) {
    Trace("The globle val guc not be init.");
    return nullptr;
  }
  // Free slots between used ones are skipped. With slots 2 and 5 used, index 0 gives slot 2 and
  // index 1 gives slot 5.
  int seen = -1;
  for (int slot = 0; slot < MAXUSERNUM; ++slot) {
    if (Slot(view, slot)->id > 0 && ++seen == index) return Slot(view, slot);
  }
  return nullptr;
}

FpUser* vsFindUsers(UserConfig* view, int userId) {
  // Free slots hold 0 or a negative id, so no such id can be looked up.
  if (userId <= 0) {
    Trace("The userID = %d.", userId);
    return nullptr;
  }
  if (!view || !view->initialised) return nullptr;
  for (int slot = 0; slot < MAXUSERNUM; ++slot) {
    if (Slot(view, slot)->id == userId) return Slot(view, slot);
  }
  Trace("Not fond id = %d user in space.", userId);
  return nullptr;
}

int UpdateUser(const char* driveSymbol, UserConfig* view, const FpUser* user) {
  if (!user) return -1;
  FpUser* slot = vsFindUsers(view, user->id);
  if (!slot) return -1;
  // The whole 32-byte record is replaced, name included.
  std::memcpy(slot, user, sizeof(FpUser));
  return SaveUserConfig(driveSymbol, view);
}

int addUserToCustomerSpace(const char* driveSymbol, UserConfig* view, const FpUser* user) {
  if (!view || !view->initialised || !user) return -1;
  if (user->id == 0) {
    Trace("The afp->id == 0 !");
    return -1;
  }
  // A negative id would land in a slot that still reads as free: the add
  // would report success while the finger has no record.
  if (user->id < 0) {
    Trace("The userID = %d.", user->id);
    return -1;
  }
  // Re-adding an id clears its old record first, so the table never holds one id twice; the clear
  // lives only in the buffer until the save.
  if (FpUser* existing = vsFindUsers(view, user->id)) {
    Trace("This finger allready exist.");
    std::memset(existing, 0, sizeof(FpUser));
    --view->userNum;
  }
  FpUser* free = nullptr;
  // The first free slot may be the one just cleared.
  for (int slot = 0; slot < MAXUSERNUM && !free; ++slot) {
    if (Slot(view, slot)->id <= 0) free = Slot(view, slot);
  }
  if (!free) {
    Trace("Not have space.");
    return -1;
  }
  std::memcpy(free, user, sizeof(FpUser));
  if (SaveUserConfig(driveSymbol, view) != 0) {
    Trace("write custom data to NS!");
    return -2;
  }
  // userNum grows only after the block was written.
  ++view->userNum;
  Trace("uc->userNum++ = %d.", view->userNum);
  return 0;
}

bool delUserToCustomerSpace(const char* driveSymbol, UserConfig* view, const FpUser* user) {
  if (!view || !view->initialised || !user) return false;
  FpUser* slot = vsFindUsers(view, user->id);
  if (!slot) {
    Trace("Not find afp->id = %d.", user->id);
    return false;
  }
  std::memset(slot, 0, sizeof(FpUser));
  if (SaveUserConfig(driveSymbol, view) != 0) return false;
  // The guard keeps userNum from going below zero.
  if (view->userNum > 0) --view->userNum;
  Trace("uc->userNum-- = %d.", view->userNum);
  return true;
}

int AddFingerUser(const char* driveSymbol, FpUser user) {
  Trace("Begin, fp.id = %d.", user.id);
  std::uint8_t buffer[kCustomDataSize];
  UserConfig view;
  if (!LoadUserConfig(driveSymbol, &view, buffer)) return FP_ERR_BLOCK_UNREADABLE;
  return addUserToCustomerSpace(driveSymbol, &view, &user);
}

int DeleteFingerUser(const char* driveSymbol, FpUser user) {
  Trace("Begin ..., fp.id = %d. ", user.id);
  std::uint8_t buffer[kCustomDataSize];
  UserConfig view;
  if (!LoadUserConfig(driveSymbol, &view, buffer)) return FP_ERR_BLOCK_UNREADABLE;
  // An unknown id is rejected before the sensor is touched.
  if (!vsFindUsers(&view, user.id)) {
    Trace("vsFindUsers(), fp.id = %d!", user.id);
    return -1;
  }
  // The sensor erase runs first; if it fails, the table record stays as it was.
  int erased = FpEraseUser(driveSymbol, static_cast<std::uint8_t>(user.id));
  if (erased != 0) {
    Trace("Erase one user on NS, res = %d.", erased);
    return erased;
  }
  if (!delUserToCustomerSpace(driveSymbol, &view, &user)) {
    Trace("delUserToCustomerSpace(), res = %d.", 0);
    return FP_ERR_TABLE_DELETE;
  }
  return 0;
}

bool ListFingerUsers(const char* driveSymbol, FpUser users[kMaxListedFingers], int* count) {
  // Outputs are zeroed first, so a failed load reports an empty list.
  std::memset(users, 0, sizeof(FpUser) * kMaxListedFingers);
  *count = 0;
  std::uint8_t buffer[kCustomDataSize];
  UserConfig view;
  if (!LoadUserConfig(driveSymbol, &view, buffer)) return false;
  // At most 10 of the 14 records are listed.
  for (int i = 0; i < kMaxListedFingers; ++i) {
    const FpUser* user = GetUserAt(&view, i);
    if (!user) break;
    users[i] = *user;
    ++*count;
  }
  return true;
}

bool WriteRemark(const char* driveSymbol, const std::uint8_t hint[kHintBytes]) {
  std::uint8_t buffer[kCustomDataSize];
  UserConfig view;
  if (!LoadUserConfig(driveSymbol, &view, buffer)) return false;
  // Only the hint bytes change; the finger records loaded with the block are written back
  // unchanged.
  std::memcpy(buffer + kHintOffset, hint, kHintBytes);
  // The password area stays zero: the block is readable while the drive is
  // locked, so a password copy there would give the password away.
  std::memset(buffer + kPasswordAreaOffset, 0, kPasswordAreaBytes);
  // The flag at byte 496 lies outside the checksummed range.
  buffer[kHintFlagOffset] = 1;
  TraceBytes("write remark", hint, kHintBytes);
  return SaveUserConfig(driveSymbol, &view) == 0;
}

bool ReadRemark(const char* driveSymbol, std::uint8_t hint[kHintBytes], std::uint8_t rest[32]) {
  std::uint8_t buffer[kCustomDataSize];
  UserConfig view;
  if (!LoadUserConfig(driveSymbol, &view, buffer)) return false;
  // A zero flag means no hint was ever written.
  if (buffer[kHintFlagOffset] == 0) return false;
  std::memcpy(hint, buffer + kHintOffset, kHintBytes);
  // rest spans bytes 480..511, which take in the flag and the checksum too.
  std::memcpy(rest, buffer + kPasswordAreaOffset, 32);
  // Blocks written by older software may hold a password copy there.
  platform::SecureZero(buffer, sizeof buffer);
  TraceBytes("read remark", hint, kHintBytes);
  return true;
}

void SetUserName(FpUser* user, const std::string& utf8Name) {
  // Room for 31 units lets the conversion run past 15 before Utf16CutPoint picks a cut of at most
  // 15 units at a character boundary.
  char16_t units[31];
  std::size_t length = Utf8ToUtf16Bounded(utf8Name.data(), utf8Name.size(), units, 31);
  std::size_t kept = Utf16CutPoint(units, length, kNameUnits);
  // The field is zeroed first, so a shorter name is 0-terminated and padded.
  std::memset(user->name, 0, sizeof user->name);
  StoreUtf16Le(units, kept, user->name);
}

std::string GetUserName(const FpUser& user) {
  // All 15 units are read; the 61-byte text allows 4 bytes per unit plus a terminator.
  char16_t units[kNameUnits];
  LoadUtf16Le(user.name, kNameUnits, units);
  char text[kNameUnits * 4 + 1];
  Utf16ToUtf8Bounded(units, kNameUnits, text, sizeof text);
  return text;
}

std::string StoredUserName(const std::string& utf8Name) {
  // Round trip through a blank record: the name exactly as a stored record would read back.
  FpUser user{};
  SetUserName(&user, utf8Name);
  return GetUserName(user);
}

FpListItem MakeListItem(const FpUser& user) {
  FpListItem item{};
  item.id = user.id;
  char16_t units[kNameUnits];
  LoadUtf16Le(user.name, kNameUnits, units);
  Utf16ToUtf8Bounded(units, kNameUnits, item.name, sizeof item.name);
  return item;
}

std::vector<FpListItem> GetFingerList(BridgeApi& bridge, int driveIndex) {
  BridgeApi::SymbolBuffer symbol;
  // A bad index gives an empty list.
  if (!bridge.CopySymbol(driveIndex, symbol)) return {};
  return GetFingerList(symbol);
}

std::vector<FpListItem> GetFingerList(const char* driveSymbol) {
  std::vector<FpListItem> items;
  if (driveSymbol == nullptr) return items;
  BridgeApi::SymbolBuffer symbol = {};  // the library may write into what it is given
  std::strncpy(symbol, driveSymbol, sizeof symbol - 1);
  FpUser users[kMaxListedFingers];
  int count = 0;
  if (!ListFingerUsers(symbol, users, &count)) return items;
  for (int i = 0; i < count; ++i) items.push_back(MakeListItem(users[i]));
  return items;
}

std::string ReadPasswordHint(BridgeApi& bridge, int driveIndex) {
  BridgeApi::SymbolBuffer symbol;
  if (!bridge.CopySymbol(driveIndex, symbol)) return {};
  std::uint8_t hint[kHintBytes];
  std::uint8_t rest[32];
  if (!ReadRemark(symbol, hint, rest)) return {};
  // The bytes after the hint are not used here and are wiped.
  platform::SecureZero(rest, sizeof rest);
  char16_t units[kHintUnits];
  LoadUtf16Le(hint, kHintUnits, units);
  char text[kHintUnits * 4 + 1];
  Utf16ToUtf8Bounded(units, kHintUnits, text, sizeof text);
  return text;
}

bool WritePasswordHint(BridgeApi& bridge, const std::string& hint, int driveIndex) {
  BridgeApi::SymbolBuffer symbol;
  if (!bridge.CopySymbol(driveIndex, symbol)) return false;
  // The conversion may go past 16 units and is then cut at a character boundary; the zeroed field
  // pads a shorter hint.
  char16_t units[33];
  std::size_t length = Utf8ToUtf16Bounded(hint.data(), hint.size(), units, 33);
  std::size_t kept = Utf16CutPoint(units, length, kHintUnits);
  std::uint8_t field[kHintBytes] = {};
  StoreUtf16Le(units, kept, field);
  return WriteRemark(symbol, field);
}
