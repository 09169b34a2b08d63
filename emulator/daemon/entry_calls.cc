/*
 * HandleEntryCall looks an entry name up in a static table of handlers, finds the drive that the
 * request's symbol names among the present drives, and counts the call. It then either applies an
 * armed fault or runs the handler on a Call that bundles the world, the letter writer, the
 * request, the time, the drive and the reply. Handlers change Drive fields directly: password salt
 * and hash, lock, volume state and sensor session. Work that must wait until the state is saved,
 * such as emptying volume folders, goes into EntryEffects. Re-enumeration and safe removal both
 * withdraw the drive's letter and drop any queued sensor reply.
 */
#include "emulator/daemon/entry_calls.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "emulator/daemon/fingerprint_sensor.h"
#include "emulator/protocol/entry_failures.h"
#include "emulator/protocol/hex.h"
#include "emulator/protocol/password_digest.h"

namespace drivesim {

namespace {

// Fixed identity values reported by the product-info, firmware, SDK and USB-ID entries.
constexpr char kVendor[] = "ORLU";
constexpr char kRevision[] = "0100";
constexpr char kFirmware[] = "ORLU-FW 1.00";
constexpr char kSdkVersion[] = "1.0.0";
constexpr int kUsbVendorId = 0x1209;
constexpr int kUsbProductId = 0x0001;
// A usable password length runs from 1 to this many bytes.
constexpr int kMaxPasswordBytes = 32;
// AP_GetDiskSize reports this when drive.size_bytes is 0: 500 × 10^9 = 500,000,000,000 bytes.
constexpr std::uint64_t kDefaultDiskBytes = 500ull * 1000 * 1000 * 1000;

// Context for one handler; drive is non-null for every entry whose table row has takes_symbol set.
// reply is its own copy of the dispatcher's reply, so its "ret" already holds the entry's failure
// value until the handler calls Ret.
struct Call {
  World& world;
  LetterMapWriter& letters;
  const Json::Value& request;
  std::int64_t now_ms;
  Drive* drive;  // null for entries without a symbol
  Json::Value reply;
  EntryEffects& effects;

  Json::Value& Ret(int value) { return reply["ret"] = value; }
};

// A password argument: the caller's digest of the password and its length.
struct PasswordArg {
  std::string digest;
  int length = 0;
  // A 64-character digest with length 12 passes; length 0 or 33, or a digest of any other size,
  // does not.
  bool usable() const { return length > 0 && length <= kMaxPasswordBytes && digest.size() == 64; }
};

PasswordArg ReadPassword(const Json::Value& request, const char* prefix) {
  const std::string p(prefix);
  // With prefix "pw_" the keys are "pw_digest" and "pw_length"; absent keys read as "" and 0,
  // which makes the argument unusable.
  return {request[p + "digest"].asString(), request[p + "length"].asInt()};
}

bool PasswordMatches(const Drive& drive, const PasswordArg& password) {
  // The supplied digest is salted with the drive's stored salt and compared with the stored hash;
  // the result is false when no password is set, whatever the argument.
  return drive.password_set && password.usable() &&
         SameSecret(SaltedDigestHex(drive.password_salt, password.digest), drive.password_hash);
}

void StorePassword(Drive& drive, const PasswordArg& password) {
  // A fresh salt on every store, so storing the same digest again still yields a different stored
  // hash.
  drive.password_salt = NewSaltHex();
  drive.password_hash = SaltedDigestHex(drive.password_salt, password.digest);
  drive.password_set = true;
}

void ClearPassword(Drive& drive) {
  drive.password_set = false;
  // The lock goes with the password: a drive without one is never left locked.
  drive.locked = false;
  drive.password_salt.clear();
  drive.password_hash.clear();
}

// The drive drops off the bus and comes back after the re-enumeration delay;
// a drive with a password comes back locked unless told otherwise.
void Reenumerate(Call& call, bool relock) {
  Drive& drive = *call.drive;
  // A drive with no password is never locked here, even when relock is asked for.
  if (relock && drive.password_set) drive.locked = true;
  drive.pending_reply.clear();
  drive.finger_unlock_since_ms = 0;
  // A queued sensor reply, a pending finger unlock and an enrolment under way do not survive the
  // drop.
  ResetSensorSession(drive);
  // Kept at least 1 even when now_ms is 0 or less.
  drive.gone_since_ms = std::max<std::int64_t>(call.now_ms, 1);
  call.letters.Withdraw(drive);
}

// Open means no password, or a password with the drive unlocked, as after SetPassword until the
// next reset.
bool DataAreaOpen(const Drive& drive) { return !drive.password_set || !drive.locked; }

void ListSymbols(Call& call) {
  // A max of 0 or less gives an empty list; absent drives are skipped and do not use up the
  // budget.
  int max_count = call.request["max"].asInt();
  Json::Value symbols(Json::arrayValue);
  for (const Drive& drive : call.world.drives) {
    if (static_cast<int>(symbols.size()) >= max_count) break;
    if (call.world.IsPresent(drive, call.now_ms)) symbols.append(drive.symbol);
  }
  call.reply["symbols"] = symbols;
  // ret is the number of symbols returned.
  call.Ret(static_cast<int>(symbols.size()));
}

void SecurityStatus(Call& call) {
  const Drive& drive = *call.drive;
  // All 32 bytes are zero except byte 0; with a password set, byte 1 tells locked (0x55) from
  // unlocked (0xAA), and byte 2 is 0xFF.
  std::uint8_t status[32] = {};
  status[0] = 1;  // security feature present
  if (drive.password_set) {
    status[1] = drive.locked ? 0x55 : 0xAA;
    status[2] = 0xFF;
  }
  call.reply["status"] = ToHex(status, sizeof status);
  call.Ret(1);
}

void Login(Call& call) {
  Drive& drive = *call.drive;
  // A wrong password answers 0 and leaves the lock as it was.
  if (!PasswordMatches(drive, ReadPassword(call.request, "pw_"))) {
    call.Ret(0);
    return;
  }
  call.Ret(1);
  // A right password on a drive that is already open answers 1 without re-enumerating.
  if (drive.locked) {
    drive.locked = false;
    // The data area opens: the drive re-enumerates, unlocked.
    Reenumerate(call, /*relock=*/false);
  }
}

void SetPassword(Call& call) {
  Drive& drive = *call.drive;
  const PasswordArg password = ReadPassword(call.request, "pw_");
  // Only a drive without a password takes one here; replacing one goes through ChangePassword with
  // the old one.
  if (drive.password_set || !password.usable()) {
    call.Ret(0);
    return;
  }
  StorePassword(drive, password);
  drive.locked = false;  // locks at the next reset
  call.Ret(1);
}

void ChangePassword(Call& call) {
  Drive& drive = *call.drive;
  const PasswordArg old_password = ReadPassword(call.request, "old_");
  const PasswordArg new_password = ReadPassword(call.request, "new_");
  // Both must hold: the old password matches and the new one is usable.
  if (!PasswordMatches(drive, old_password) || !new_password.usable()) {
    call.Ret(0);
    return;
  }
  // Changing to the same password is how callers check one: nothing changes.
  if (!SameSecret(old_password.digest, new_password.digest)) StorePassword(drive, new_password);
  call.Ret(1);
}

// The volume's files go once the call's state is saved.
void EmptyVolume(Call& call) { call.effects.folders_to_empty.push_back(call.drive->volume_dir); }

// What erasing or re-partitioning leaves: an empty, unformatted volume.
void WipeVolume(Call& call) {
  EmptyVolume(call);
  call.drive->formatted = false;
  call.drive->label.clear();
}

// The forgotten-password erase: the password goes and the data with it.
void EraseSecurityInfo(Call& call) {
  Drive& drive = *call.drive;
  // No lock or in_use check, unlike the safe-mode variant, so a locked drive is cleared too.
  ClearPassword(drive);
  WipeVolume(call);
  call.Ret(1);
}

// Removing the password of an open drive keeps its data; a locked drive
// refuses, or anyone could open it without the password.
void EraseSecurityInfoSafeMode(Call& call) {
  Drive& drive = *call.drive;
  if (!DataAreaOpen(drive)) {
    call.Ret(0);
    return;
  }
  ClearPassword(drive);
  call.Ret(1);
}

void Partition(Call& call) {
  Drive& drive = *call.drive;
  const int count = call.request["count"].asInt();
  // count is only range-checked; every count from 1 to 4 leads to the same wipe.
  if (!DataAreaOpen(drive) || count < 1 || count > 4 || drive.in_use) {
    call.Ret(0);
    return;
  }
  WipeVolume(call);
  call.Ret(1);
}

void Format(Call& call) {
  Drive& drive = *call.drive;
  const std::string file_system = call.request["fs"].asString();
  const std::string label = call.request["label"].asString();
  // The file system name only needs to be non-empty; an empty label is accepted, and one longer
  // than 32 characters is refused.
  if (!DataAreaOpen(drive) || file_system.empty() || label.size() > 32 || drive.in_use) {
    call.Ret(0);
    return;
  }
  EmptyVolume(call);
  drive.label = label;
  drive.formatted = true;
  call.Ret(1);
}

void SafeRemove(Call& call) {
  Drive& drive = *call.drive;
  if (drive.in_use) {
    // -1 rather than the 0 other refusals use, for a drive in use.
    call.Ret(-1);
    return;
  }
  // Unlike Reenumerate, nothing is relocked and gone_since_ms is left alone; attached is cleared
  // instead.
  drive.attached = false;
  drive.pending_reply.clear();
  drive.finger_unlock_since_ms = 0;
  ResetSensorSession(drive);
  call.letters.Withdraw(drive);
  call.Ret(1);
}

void SendFingerprint(Call& call) {
  Drive& drive = *call.drive;
  const auto frame = FromHex(call.request["frame"].asString());
  // The frame must decode from hex to exactly 8 bytes. The sensor's answer is queued, error
  // replies included, and ret is 1 even when that answer reports an error.
  if (!drive.has_sensor || !frame || frame->size() != kCommandFrameSize) {
    call.Ret(0);
    return;
  }
  std::uint8_t command[kCommandFrameSize];
  std::copy(frame->begin(), frame->end(), command);
  // Replaces any reply that has not been collected yet.
  drive.pending_reply = AnswerFingerprintFrame(drive, command);
  call.Ret(1);
}

void ReceiveFingerprint(Call& call) {
  Drive& drive = *call.drive;
  const int length = call.request["length"].asInt();
  if (!drive.has_sensor || drive.pending_reply.empty() ||
      (length != static_cast<int>(kShortReplySize) && length != static_cast<int>(kLongReplySize))) {
    call.Ret(0);
    return;
  }
  // A moved-from vector is valid but unspecified; clearing it ensures a second receive finds
  // nothing and answers 0.
  std::vector<std::uint8_t> reply = std::move(drive.pending_reply);
  drive.pending_reply.clear();
  // Flips the last byte of the queued reply, its checksum, before the length is applied; an 8-byte
  // read of a 40-byte reply therefore drops the flipped byte.
  if (call.world.damage_frames) reply.back() ^= 0xFF;
  // Pads with zeros or truncates. Reading 40 bytes of an 8-byte reply adds 32 zero bytes, and
  // reading 8 of a 40-byte reply keeps its first 8.
  reply.resize(static_cast<std::size_t>(length), 0);
  call.reply["frame"] = ToHex(reply);
  call.Ret(1);
}

void ReadCustomData(Call& call) {
  const Drive& drive = *call.drive;
  // Only the exact area size is served, and the read returns the whole area.
  if (call.request["length"].asInt() != static_cast<int>(kCustomDataSize)) {
    call.Ret(0);
    return;
  }
  call.reply["data"] = ToHex(drive.custom_data.data(), drive.custom_data.size());
  call.Ret(1);
}

// All or nothing: a block of any other size leaves the area as it was.
void WriteCustomData(Call& call) {
  Drive& drive = *call.drive;
  const auto data = FromHex(call.request["data"].asString());
  // Both the declared length and the decoded size must equal the area size.
  if (call.request["length"].asInt() != static_cast<int>(kCustomDataSize) || !data ||
      data->size() != kCustomDataSize) {
    call.Ret(0);
    return;
  }
  std::copy(data->begin(), data->end(), drive.custom_data.begin());
  call.Ret(1);
}

void FingerprintUnlockSwitch(Call& call) {
  Drive& drive = *call.drive;
  const int on = call.request["on"].asInt();
  // This entry answers 1 when refused and 0 when applied. It is refused without a sensor, while
  // the data area is locked, or for any on value but 0 or 1.
  if (!drive.has_sensor || !DataAreaOpen(drive) || (on != 0 && on != 1)) {
    call.Ret(1);
    return;
  }
  drive.fp_unlock = on == 1;
  call.Ret(0);
}

// A drive opening for a matched finger re-enumerates once this status has
// told the caller about the match.
void FingerprintStatusCall(Call& call) {
  Drive& drive = *call.drive;
  if (!drive.has_sensor) {
    call.Ret(0);
    return;
  }
  const auto status = FingerprintStatus(drive);
  call.reply["status"] = ToHex(status.data(), status.size());
  call.Ret(1);
  // A pending finger unlock finishes only once byte 4 has reported a match, after the status is
  // already in the reply. changed is set here because this entry is listed as read-only.
  if (drive.finger_unlock_since_ms != 0 && status[4] == 1) {
    call.world.FinishFingerUnlock(drive, call.now_ms);
    call.effects.changed = true;
  }
}

void EraseDisk(Call& call) {
  Drive& drive = *call.drive;
  // The same refusals as Partition apart from the count.
  if (!DataAreaOpen(drive) || drive.in_use) {
    call.Ret(0);
    return;
  }
  WipeVolume(call);
  call.Ret(1);
}

using Handler = void (*)(Call&);

struct EntryHandler {
  // True when the handler needs a present drive found by the request's "sym"; otherwise drive
  // stays null.
  bool takes_symbol;
  Handler handle;
};

const std::map<std::string, EntryHandler, std::less<>>& Handlers() {
  // Built once on first use; std::less<> allows lookup without building a std::string.
  static const std::map<std::string, EntryHandler, std::less<>> handlers = {
      {"GetUsbIdList", {false, ListSymbols}},
      {"GetDriveList", {false, ListSymbols}},
      {"GetSDKVer",
       {false,
        [](Call& c) {
          c.reply["version"] = kSdkVersion;
          c.Ret(1);
        }}},
      {"JMGetDiskLetterEx",
       {true,
        [](Call& c) {
          // A letter of 0 means none: ret 0 and no "letters" key, whereas JMGetDiskLetter always
          // sets "letters", to "" when there is none.
          if (c.drive->letter == 0) {
            c.Ret(0);
            return;
          }
          c.reply["letters"] = std::string(1, c.drive->letter);
          c.Ret(1);
        }}},
      {"JMGetDiskLetter",
       {true,
        [](Call& c) {
          c.reply["letters"] = c.drive->letter ? std::string(1, c.drive->letter) : "";
          c.Ret(c.drive->letter ? 1 : 0);
        }}},
      {"AP_GetProductInfo",
       {true,
        [](Call& c) {
          c.reply["vendor"] = kVendor;
          c.reply["product"] = c.drive->product;
          // Drive id 7 gives "ORLU100007".
          c.reply["serial"] = "ORLU" + std::to_string(100000 + c.drive->id);
          c.reply["revision"] = kRevision;
          c.Ret(1);
        }}},
      {"AP_GetSecurityStatus", {true, SecurityStatus}},
      {"AP_Login", {true, Login}},
      {"AP_SetPwd", {true, SetPassword}},
      {"AP_ChangePwd", {true, ChangePassword}},
      {"AP_EraseSecurityInfo", {true, EraseSecurityInfo}},
      {"AP_EraseSecurityInfoSafeMode", {true, EraseSecurityInfoSafeMode}},
      {"JMChipRstEx",
       {true,
        [](Call& c) {
          // Both reset entries relock a drive with a password, unlike the re-enumeration after
          // Login.
          Reenumerate(c, /*relock=*/true);
          c.Ret(1);
        }}},
      {"JMChipRst",
       {true,
        [](Call& c) {
          Reenumerate(c, /*relock=*/true);
          c.Ret(1);
        }}},
      {"AP_DiskPartition", {true, Partition}},
      {"AP_ModifyPartition", {true, Partition}},
      {"AP_FormatDisk", {true, Format}},
      {"JMSafeRemoveEx", {true, SafeRemove}},
      {"JMSafeRemove", {true, SafeRemove}},
      {"AP_SendFingerprint", {true, SendFingerprint}},
      {"AP_ReceiveFingerprint", {true, ReceiveFingerprint}},
      {"AP_ReadCustomData_New", {true, ReadCustomData}},
      {"AP_ReadCustomData", {true, ReadCustomData}},
      {"AP_WriteCustomData_New", {true, WriteCustomData}},
      {"AP_WriteCustomData", {true, WriteCustomData}},
      {"AP_FingerPrintFunctControl", {true, FingerprintUnlockSwitch}},
      {"AP_FingerPrintPowerControl", {true, [](Call& c) { c.Ret(c.drive->has_sensor ? 0 : 1); }}},
      {"AP_GetFingerprintStatus_VendorEx", {true, FingerprintStatusCall}},
      {"AP_GetFingerprintStatus_SetupEx", {true, FingerprintStatusCall}},
      {"JMGetVolumeName",
       {true,
        [](Call& c) {
          // Without a file system there is no volume name to read.
          if (!c.drive->formatted) {
            c.Ret(0);
            return;
          }
          c.reply["name"] = c.drive->label;
          c.Ret(1);
        }}},
      {"JMGetUsbId",
       {true,
        [](Call& c) {
          c.reply["vid"] = kUsbVendorId;
          c.reply["pid"] = kUsbProductId;
          c.Ret(1);
        }}},
      {"AP_CreateHandle", {true, [](Call& c) { c.Ret(1); }}},
      {"AP_GetDiskSize",
       {true,
        [](Call& c) {
          // Sent as a decimal string.
          const std::uint64_t bytes = c.drive->size_bytes ? c.drive->size_bytes : kDefaultDiskBytes;
          c.reply["bytes"] = std::to_string(bytes);
          c.Ret(1);
        }}},
      {"AP_EraseDisk", {true, EraseDisk}},
      {"AP_CheckArea", {true, [](Call& c) { c.Ret(DataAreaOpen(*c.drive) ? 1 : 0); }}},
      {"AP_ChangeLunNumber",
       {true,
        [](Call& c) {
          const int count = c.request["count"].asInt();
          // The count is only validated; nothing is stored.
          c.Ret(count >= 1 && count <= 2 ? 1 : 0);
        }}},
      {"AP_GetFwVersion",
       {true,
        [](Call& c) {
          c.reply["version"] = kFirmware;
          c.Ret(1);
        }}},
  };
  return handlers;
}

// Entries that only read the drive.
bool OnlyReads(std::string_view entry) {
  // These entries leave changed false, so only their call counts move. Every other entry asks for
  // a save even when it refuses.
  static constexpr std::string_view kReaders[] = {"GetUsbIdList",
                                                  "GetDriveList",
                                                  "GetSDKVer",
                                                  "JMGetDiskLetterEx",
                                                  "JMGetDiskLetter",
                                                  "AP_GetProductInfo",
                                                  "AP_GetSecurityStatus",
                                                  "AP_ReadCustomData_New",
                                                  "AP_ReadCustomData",
                                                  "JMGetVolumeName",
                                                  "JMGetUsbId",
                                                  "AP_CreateHandle",
                                                  "AP_GetDiskSize",
                                                  "AP_CheckArea",
                                                  "AP_ChangeLunNumber",
                                                  "AP_GetFwVersion",
                                                  "AP_FingerPrintPowerControl",
                                                  "AP_GetFingerprintStatus_VendorEx",
                                                  "AP_GetFingerprintStatus_SetupEx"};
  // A linear scan over the fixed list.
  return std::find(std::begin(kReaders), std::end(kReaders), entry) != std::end(kReaders);
}

}  // namespace

// Unknown names and absent drives answer without a handler running; everything else runs the
// handler and returns its reply.
Json::Value HandleEntryCall(World& world, LetterMapWriter& letters, const Json::Value& request,
                            std::int64_t now_ms, EntryEffects* effects) {
  *effects = EntryEffects{};
  const std::string name = request["entry"].asString();
  const EntryFailure failure = FailureOf(name);
  const auto handler = Handlers().find(name);
  Json::Value reply;
  // Both the failure table and the handler map must know the name; otherwise ret is 0 with an
  // error text and nothing is counted.
  if (!failure.known || handler == Handlers().end()) {
    reply["ret"] = 0;
    reply["error"] = "unknown entry " + name;
    return reply;
  }
  // Preset so the early returns below answer with the entry's failure value.
  reply["ret"] = failure.value;

  Drive* drive = nullptr;
  if (handler->second.takes_symbol) {
    drive = world.FindPresent(request["sym"].asString(), now_ms);
    // A symbol that names no present drive answers the failure value, counts nothing and asks for
    // no save.
    if (drive == nullptr) return reply;
    ++drive->calls[name];
  } else {
    // Calls without a symbol are counted on every present drive.
    for (Drive& each : world.drives) {
      if (world.IsPresent(each, now_ms)) ++each.calls[name];
    }
  }
  // Checked after counting, so a faulted call is still counted and always asks for a save.
  if (world.TakeFault(name)) {
    effects->changed = true;
    return reply;
  }
  // Set before the handler runs, so a handler can still raise it.
  effects->changed = !OnlyReads(name);

  Call call{world, letters, request, now_ms, drive, reply, *effects};
  handler->second.handle(call);
  return call.reply;
}

}  // namespace drivesim
