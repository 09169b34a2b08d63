// The emulated bridge chip library. It keeps no drive state of its own: every
// entry forwards its arguments to the emulator daemon of the current folder
// (DRIVESIM_DIR) and copies the answer into the caller's buffers. Each call
// opens its own connection, so any number of threads may call at once. When
// the daemon is not running (or does not answer within the reply time-out,
// five seconds unless $DRIVESIM_REPLY_TIMEOUT_MS says otherwise) the entry
// returns its failure value; the library never starts a daemon itself.
//
// Passwords are sent as SHA-256 digests, never as text.

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/bridge/bridge_entries.h"
#include "emulator/protocol/daemon_client.h"
#include "emulator/protocol/entry_failures.h"
#include "emulator/protocol/hex.h"
#include "emulator/protocol/password_digest.h"

#ifdef _WIN32
// Marks each entry below for export from the shared library: dllexport on Windows, default
// visibility elsewhere.
#define DRIVESIM_EXPORT __declspec(dllexport)
#else
#define DRIVESIM_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Each symbol slot in a caller's list buffer is this many bytes, and a symbol argument is read up
// to this length.
constexpr std::size_t kSymbolSize = 64;
// Each password buffer is this many bytes; the buffer for AP_ChangePwd holds two of them back to
// back.
constexpr std::size_t kPasswordSize = 32;
// A custom data read accepts only this buffer length.
constexpr int kCustomDataSize = 512;

// Reads at most kSymbolSize bytes, so a symbol buffer with no terminator is cut at 64 characters.
std::string SymbolText(const char* sym) { return std::string(sym, strnlen(sym, kSymbolSize)); }

// Copies text into a buffer of `size` bytes, always terminated.
void CopyText(char* out, std::size_t size, const std::string& text) {
  if (out == nullptr || size == 0) return;
  // Leaves room for the terminator: 10 bytes of text into a size of 4 copies 3 bytes and then a
  // null.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Copies hex-coded bytes into a buffer of exactly `size` bytes; false unless
// the reply carried that many.
bool CopyBytes(unsigned char* out, std::size_t size, const Json::Value& hex) {
  const auto bytes = drivesim::FromHex(hex.asString());
  // When the hex fails to decode or has the wrong length, the caller's buffer is left untouched.
  if (!bytes || bytes->size() != size) return false;
  std::copy(bytes->begin(), bytes->end(), out);
  return true;
}

void AddPassword(Json::Value& request, const char* prefix, const unsigned char* buffer) {
  // PasswordLength decides how many of the 32 bytes count. Only their digest and that count go
  // into the request.
  const std::size_t length = drivesim::PasswordLength(buffer, kPasswordSize);
  request[std::string(prefix) + "digest"] = drivesim::DigestHex(buffer, length);
  request[std::string(prefix) + "length"] = static_cast<int>(length);
}

// The daemon's replies hold the result, text fields, the symbol list and the
// two USB ids; anything else would make jsoncpp throw through a C entry.
bool WellFormedReply(const Json::Value& reply) {
  // A missing or non-integer ret fails the check, since Run reads it with asInt.
  if (!reply["ret"].isInt()) return false;
  for (const std::string& name : reply.getMemberNames()) {
    const Json::Value& field = reply[name];
    if (name == "ret") continue;
    if (name == "vid" || name == "pid") {
      // The ids must pass the unsigned check because JMGetUsbId reads them with asUInt.
      if (!field.isUInt()) return false;
    } else if (name == "symbols") {
      if (!field.isArray()) return false;
      for (const Json::Value& symbol : field) {
        if (!symbol.isString()) return false;
      }
    } else if (!field.isString()) {
      return false;
    }
  }
  return true;
}

class EntryCall {
 public:
  // The failure value is looked up once from the entry name and returned for every kind of failure
  // in this call.
  EntryCall(const char* entry, const char* sym)
      : failure_(drivesim::FailureOf(entry).value), valid_(true) {
    request_["entry"] = entry;
    if (sym != nullptr) request_["sym"] = SymbolText(sym);
  }
  // A valid call also needs a symbol. A call built invalid never contacts the daemon.
  EntryCall(const char* entry, const char* sym, bool valid) : EntryCall(entry, sym) {
    valid_ = valid && sym != nullptr;
  }

  Json::Value& operator[](const char* key) { return request_[key]; }
  Json::Value& request() { return request_; }

  // The entry's result; `reply()` holds the outputs when it is not the
  // failure value.
  int Run() {
    // Nothing is sent when an argument was rejected.
    if (!valid_) return failure_;
    const auto reply = drivesim::AskDaemon(request_, drivesim::LibraryReplyTimeoutMs());
    // If the daemon cannot be reached, the reply times out or the reply is malformed, the result
    // is the failure value and reply_ stays null.
    if (!reply || !WellFormedReply(*reply)) return failure_;
    reply_ = *reply;
    // The daemon's ret is returned as it stands and may itself equal the failure value.
    return reply_["ret"].asInt();
  }
  int failure() const { return failure_; }
  const Json::Value& reply() const { return reply_; }

 private:
  Json::Value request_;
  Json::Value reply_;
  int failure_;
  bool valid_;
};

int ListSymbols(const char* entry, char* symbols, int max_count) {
  EntryCall call(entry, nullptr);
  // Checked before any request, so a null buffer or a non-positive count never reaches the daemon.
  if (symbols == nullptr || max_count <= 0) return call.failure();
  call["max"] = max_count;
  const int count = call.Run();
  const Json::Value& list = call.reply()["symbols"];
  // A zero or negative count is returned unchanged. A positive count without a symbol list becomes
  // the failure value.
  if (count <= 0 || !list.isArray()) return count > 0 ? call.failure() : count;
  // Copies no more than the daemon's count, the caller's capacity or the list length. For example,
  // a count of 5 with max 3 and 4 symbols listed copies 3.
  const int n = std::min({count, max_count, static_cast<int>(list.size())});
  for (int i = 0; i < n; ++i) {
    char* slot = symbols + static_cast<std::size_t>(i) * kSymbolSize;
    // Each slot is zeroed first, so every byte after a symbol's terminator is zero too.
    std::memset(slot, 0, kSymbolSize);
    CopyText(slot, kSymbolSize, list[i].asString());
  }
  // Returns the number copied, which can be below the count the daemon reported.
  return n;
}

int SymbolOnly(const char* entry, char* sym) {
  EntryCall call(entry, sym, true);
  return call.Run();
}

int CustomData(const char* entry, char* sym, unsigned char* data, int length, bool write) {
  // A null buffer or a non-positive length fails the call without a request.
  EntryCall call(entry, sym, data != nullptr && length > 0);
  call["length"] = length;
  if (write && data != nullptr && length > 0) {
    call["data"] = drivesim::ToHex(data, static_cast<std::size_t>(length));
  }
  const int result = call.Run();
  // Writes and failures return at once; only a successful read copies data back.
  if (write || result == call.failure()) return result;
  // A read succeeds only into a buffer of exactly kCustomDataSize bytes, and only when the reply
  // carries that many. Otherwise the result becomes the failure value even though the daemon
  // reported success.
  if (length != kCustomDataSize || !CopyBytes(data, kCustomDataSize, call.reply()["data"])) {
    return call.failure();
  }
  return result;
}

int FingerprintStatus(const char* entry, char* sym, unsigned char* status8) {
  EntryCall call(entry, sym, status8 != nullptr);
  const int result = call.Run();
  if (result == call.failure()) return result;
  // The status in the reply must decode to exactly 8 bytes, or the call fails.
  if (!CopyBytes(status8, 8, call.reply()["status"])) return call.failure();
  return result;
}

}  // namespace

extern "C" {

// Both list entries go through ListSymbols and differ only in the entry name sent.
DRIVESIM_EXPORT int GetUsbIdList(char* symbols, int maxCount) {
  return ListSymbols("GetUsbIdList", symbols, maxCount);
}

DRIVESIM_EXPORT int GetDriveList(char* symbols, int maxCount) {
  return ListSymbols("GetDriveList", symbols, maxCount);
}

DRIVESIM_EXPORT int JMGetDiskLetterEx(char* sym, char* letters) {
  EntryCall call("JMGetDiskLetterEx", sym, letters != nullptr);
  const int result = call.Run();
  // Letters are copied only for a result of 1, into a 26-byte buffer that holds at most 25 letters
  // and the terminator.
  if (result == 1) CopyText(letters, 26, call.reply()["letters"].asString());
  return result;
}

DRIVESIM_EXPORT int JMGetDiskLetter(char* sym, char* letter) {
  EntryCall call("JMGetDiskLetter", sym, letter != nullptr);
  const int result = call.Run();
  if (result == 1) {
    // Only the first letter is given back, or a null character when the reply has none.
    const std::string letters = call.reply()["letters"].asString();
    *letter = letters.empty() ? '\0' : letters[0];
  }
  return result;
}

DRIVESIM_EXPORT int AP_GetProductInfo(char* sym, char* vendor64, char* product64, char* serial64,
                                      char* revision42) {
  // All four buffers must be non-null; a null one fails the call without a request.
  EntryCall call("AP_GetProductInfo", sym, vendor64 && product64 && serial64 && revision42);
  const int result = call.Run();
  if (result == call.failure()) return result;
  CopyText(vendor64, 64, call.reply()["vendor"].asString());
  CopyText(product64, 64, call.reply()["product"].asString());
  CopyText(serial64, 64, call.reply()["serial"].asString());
  // The revision buffer is shorter, at 42 bytes.
  CopyText(revision42, 42, call.reply()["revision"].asString());
  return result;
}

DRIVESIM_EXPORT int AP_GetSecurityStatus(char* sym, int mode, unsigned char* status32) {
  EntryCall call("AP_GetSecurityStatus", sym, status32 != nullptr);
  call["mode"] = mode;
  const int result = call.Run();
  if (result == call.failure()) return result;
  // The status in the reply must decode to exactly 32 bytes.
  if (!CopyBytes(status32, 32, call.reply()["status"])) return call.failure();
  return result;
}

DRIVESIM_EXPORT int AP_Login(char* sym, unsigned char* password32, int mode) {
  EntryCall call("AP_Login", sym, password32 != nullptr);
  // Only the digest and the length of the password are sent.
  if (password32 != nullptr) AddPassword(call.request(), "pw_", password32);
  call["mode"] = mode;
  return call.Run();
}

DRIVESIM_EXPORT int AP_SetPwd(char* sym, unsigned char* password32) {
  EntryCall call("AP_SetPwd", sym, password32 != nullptr);
  if (password32 != nullptr) AddPassword(call.request(), "pw_", password32);
  return call.Run();
}

DRIVESIM_EXPORT int AP_ChangePwd(char* sym, unsigned char* oldAndNew64) {
  EntryCall call("AP_ChangePwd", sym, oldAndNew64 != nullptr);
  if (oldAndNew64 != nullptr) {
    AddPassword(call.request(), "old_", oldAndNew64);
    // The new password is the second 32 bytes of the same buffer.
    AddPassword(call.request(), "new_", oldAndNew64 + kPasswordSize);
  }
  return call.Run();
}

DRIVESIM_EXPORT int AP_EraseSecurityInfo(char* sym) {
  return SymbolOnly("AP_EraseSecurityInfo", sym);
}

DRIVESIM_EXPORT int AP_EraseSecurityInfoSafeMode(char* sym) {
  return SymbolOnly("AP_EraseSecurityInfoSafeMode", sym);
}

DRIVESIM_EXPORT int JMChipRstEx(char* sym) { return SymbolOnly("JMChipRstEx", sym); }

DRIVESIM_EXPORT int JMChipRst(char* sym) { return SymbolOnly("JMChipRst", sym); }

DRIVESIM_EXPORT int AP_DiskPartition(char* sym, int style, int count) {
  // Passing true means only the symbol is checked, and style and count are forwarded as given.
  EntryCall call("AP_DiskPartition", sym, true);
  call["style"] = style;
  call["count"] = count;
  return call.Run();
}

DRIVESIM_EXPORT int AP_ModifyPartition(char* sym, int style, int count) {
  EntryCall call("AP_ModifyPartition", sym, true);
  call["style"] = style;
  call["count"] = count;
  return call.Run();
}

DRIVESIM_EXPORT int AP_FormatDisk(char* sym, const char* fileSystem, const char* label, int quick,
                                  int partition) {
  EntryCall call("AP_FormatDisk", sym, fileSystem != nullptr && label != nullptr);
  if (fileSystem != nullptr && label != nullptr) {
    // Both strings are read up to 64 bytes.
    call["fs"] = std::string(fileSystem, strnlen(fileSystem, 64));
    call["label"] = std::string(label, strnlen(label, 64));
  }
  call["quick"] = quick;
  call["partition"] = partition;
  return call.Run();
}

DRIVESIM_EXPORT int JMSafeRemoveEx(char* sym) { return SymbolOnly("JMSafeRemoveEx", sym); }

DRIVESIM_EXPORT int JMSafeRemove(char* sym) { return SymbolOnly("JMSafeRemove", sym); }

DRIVESIM_EXPORT int AP_SendFingerprint(char* sym, unsigned char* frame, int length) {
  // Only frames of 1 to 64 bytes are sent; an empty, longer or null frame fails without a request.
  EntryCall call("AP_SendFingerprint", sym, frame != nullptr && length > 0 && length <= 64);
  if (frame != nullptr && length > 0 && length <= 64) {
    call["frame"] = drivesim::ToHex(frame, static_cast<std::size_t>(length));
  }
  return call.Run();
}

DRIVESIM_EXPORT int AP_ReceiveFingerprint(char* sym, unsigned char* frame, int length) {
  EntryCall call("AP_ReceiveFingerprint", sym, frame != nullptr && length > 0);
  call["length"] = length;
  const int result = call.Run();
  if (result == call.failure()) return result;
  // The frame in the reply must decode to exactly length bytes, or the call fails.
  if (!CopyBytes(frame, static_cast<std::size_t>(length), call.reply()["frame"])) {
    return call.failure();
  }
  return result;
}

DRIVESIM_EXPORT int AP_ReadCustomData_New(char* sym, unsigned char* data, int length) {
  return CustomData("AP_ReadCustomData_New", sym, data, length, false);
}

DRIVESIM_EXPORT int AP_WriteCustomData_New(char* sym, unsigned char* data, int length) {
  return CustomData("AP_WriteCustomData_New", sym, data, length, true);
}

DRIVESIM_EXPORT int AP_ReadCustomData(char* sym, unsigned char* data, int length) {
  return CustomData("AP_ReadCustomData", sym, data, length, false);
}

DRIVESIM_EXPORT int AP_WriteCustomData(char* sym, unsigned char* data, int length) {
  return CustomData("AP_WriteCustomData", sym, data, length, true);
}

DRIVESIM_EXPORT int AP_FingerPrintFunctControl(char* sym, int on) {
  EntryCall call("AP_FingerPrintFunctControl", sym, true);
  call["on"] = on;
  return call.Run();
}

DRIVESIM_EXPORT int AP_FingerPrintPowerControl(char* sym, int on) {
  EntryCall call("AP_FingerPrintPowerControl", sym, true);
  call["on"] = on;
  return call.Run();
}

DRIVESIM_EXPORT int AP_GetFingerprintStatus_VendorEx(char* sym, unsigned char* status8) {
  return FingerprintStatus("AP_GetFingerprintStatus_VendorEx", sym, status8);
}

DRIVESIM_EXPORT int AP_GetFingerprintStatus_SetupEx(char* sym, unsigned char* status8) {
  return FingerprintStatus("AP_GetFingerprintStatus_SetupEx", sym, status8);
}

DRIVESIM_EXPORT int GetSDKVer(char* version16) {
  EntryCall call("GetSDKVer", nullptr);
  // No symbol is involved, and a null buffer fails before any request.
  if (version16 == nullptr) return call.failure();
  const int result = call.Run();
  if (result != call.failure()) CopyText(version16, 16, call.reply()["version"].asString());
  return result;
}

DRIVESIM_EXPORT int JMGetVolumeName(char* sym, char* name, int length) {
  EntryCall call("JMGetVolumeName", sym, name != nullptr && length > 0);
  const int result = call.Run();
  if (result != call.failure()) {
    // The name is cut to fit in length bytes, terminator included.
    CopyText(name, static_cast<std::size_t>(length), call.reply()["name"].asString());
  }
  return result;
}

DRIVESIM_EXPORT int JMGetUsbId(char* sym, unsigned short* vid, unsigned short* pid) {
  EntryCall call("JMGetUsbId", sym, vid != nullptr && pid != nullptr);
  const int result = call.Run();
  // WellFormedReply has already checked that both ids are unsigned; the casts keep their low 16
  // bits.
  if (result != call.failure()) {
    *vid = static_cast<unsigned short>(call.reply()["vid"].asUInt());
    *pid = static_cast<unsigned short>(call.reply()["pid"].asUInt());
  }
  return result;
}

DRIVESIM_EXPORT int AP_CreateHandle(char* sym) { return SymbolOnly("AP_CreateHandle", sym); }

DRIVESIM_EXPORT int AP_GetDiskSize(char* sym, unsigned long long* bytes) {
  EntryCall call("AP_GetDiskSize", sym, bytes != nullptr);
  const int result = call.Run();
  // The size travels as decimal text and is parsed with strtoull; text that is not a number gives
  // 0.
  if (result != call.failure()) {
    *bytes = std::strtoull(call.reply()["bytes"].asString().c_str(), nullptr, 10);
  }
  return result;
}

DRIVESIM_EXPORT int AP_EraseDisk(char* sym, int mode) {
  EntryCall call("AP_EraseDisk", sym, true);
  call["mode"] = mode;
  return call.Run();
}

DRIVESIM_EXPORT int AP_CheckArea(char* sym, int area) {
  EntryCall call("AP_CheckArea", sym, true);
  call["area"] = area;
  return call.Run();
}

DRIVESIM_EXPORT int AP_ChangeLunNumber(char* sym, int count) {
  EntryCall call("AP_ChangeLunNumber", sym, true);
  call["count"] = count;
  return call.Run();
}

DRIVESIM_EXPORT int AP_GetFwVersion(char* sym, char* version32) {
  EntryCall call("AP_GetFwVersion", sym, version32 != nullptr);
  const int result = call.Run();
  if (result != call.failure()) CopyText(version32, 32, call.reply()["version"].asString());
  return result;
}

}  // extern "C"

// Every entry the system binds is exported with exactly the type it binds.
#define DRIVESIM_CHECK_EXPORT(name, need)                              \
  static_assert(std::is_same_v<decltype(&::name), ::name##_t>, #name); \
  static_assert(drivesim::FailureOf(#name).known, #name);
// Expands once for each entry that ORLU_BRIDGE_ENTRIES lists. The build fails when an exported
// function's type differs from the entry's pointer type, or when FailureOf has no failure value
// for the entry.
ORLU_BRIDGE_ENTRIES(DRIVESIM_CHECK_EXPORT)
#undef DRIVESIM_CHECK_EXPORT
