/*
 * Implements the fake library's entries as free functions that reach the single live FakeLibrary
 * through FakeLibrary::current, record their own name, and then run the test's script or a default
 * behaviour. Entries() first fills every entry with a stub returning 0, then overrides the entries
 * the fake models. The constructor sets current and the destructor clears it, so entries may only
 * be called while a FakeLibrary exists. Only the call log is guarded by the mutex; every other
 * field is read and written without a lock.
 */
#include "common/bridge/testing/fake_library.h"

#include <algorithm>
#include <cstring>

FakeLibrary* FakeLibrary::current = nullptr;

namespace {

template <typename F>
struct Stub;
// For any entry type int(*)(A...), this yields a function with exactly that signature that ignores
// its arguments and returns 0. That lets Entries() fill every entry from the entry list without
// naming each one.
template <typename... A>
struct Stub<int (*)(A...)> {
  static int Call(A...) { return 0; }
};

FakeLibrary& F() { return *FakeLibrary::current; }

int FakeGetUsbIdList(char* symbols, int maxCount) {
  F().Record("GetUsbIdList");
  int n = 0;
  // Each listed symbol goes into a 64-byte slot of the caller's buffer, zeroed first so that
  // shorter symbols end in a terminator. A symbol with a positive absentListings count is skipped
  // and its count drops by one. With a count of 1, the symbol is missing from the next listing
  // only.
  for (const auto& s : F().symbols) {
    auto absent = F().absentListings.find(s);
    if (absent != F().absentListings.end() && absent->second > 0) {
      --absent->second;
      continue;
    }
    if (n >= maxCount) break;
    std::memset(symbols + n * 64, 0, 64);
    std::memcpy(symbols + n * 64, s.data(), std::min<std::size_t>(s.size(), 64));
    ++n;
  }
  // When countOverride is set, its value is returned even if it disagrees with the number of
  // symbols actually written.
  return F().countOverride.value_or(n);
}

int FakeGetDiskLetterEx(char* sym, char* letters) {
  F().Record("JMGetDiskLetterEx");
  auto it = F().letters.find(sym);
  // A symbol with no entry in letters gets "E", and the text "<fail>" makes the entry return 0. At
  // most 26 bytes are copied and no terminator is added.
  std::string text = it == F().letters.end() ? "E" : it->second;
  if (text == "<fail>") return 0;
  std::memcpy(letters, text.data(), std::min<std::size_t>(text.size(), 26));
  return 1;
}

int FakeGetProductInfo(char* sym, char* vendor, char* product, char*, char*) {
  F().Record("AP_GetProductInfo");
  std::strcpy(vendor, "ORLU");
  auto it = F().products.find(sym);
  std::string name = it == F().products.end() ? "ORLU SSD" : it->second;
  // Copies at most 63 bytes of the product name.
  std::strncpy(product, name.c_str(), 63);
  return 1;
}

// Builds an entry that takes only a symbol. It records the entry and the symbol, then returns the
// script's result, or 1 when no script is set.
#define FAKE_SYM_ONLY(fn, field, entry)    \
  int fn(char* sym) {                      \
    F().Record(entry);                     \
    F().lastSymbol = sym;                  \
    return F().field ? F().field(sym) : 1; \
  }
FAKE_SYM_ONLY(FakeEraseSecurityInfo, eraseSecurityInfo, "AP_EraseSecurityInfo")
FAKE_SYM_ONLY(FakeEraseSecurityInfoSafeMode, eraseSecurityInfoSafeMode,
              "AP_EraseSecurityInfoSafeMode")
FAKE_SYM_ONLY(FakeSafeRemove, safeRemove, "JMSafeRemoveEx")
#undef FAKE_SYM_ONLY

int FakeChipReset(char* sym) {
  F().Record("JMChipRstEx");
  F().lastSymbol = sym;
  if (F().chipReset) return F().chipReset(sym);
  // Without a chipReset script, a reset hides this symbol for resetAbsentListings listings. A
  // value of 0 or less leaves the listing unchanged.
  if (F().resetAbsentListings > 0) F().absentListings[sym] = F().resetAbsentListings;
  return 1;
}

int FakePartition(char* sym, int, int) {
  F().Record("AP_DiskPartition");
  F().partitioned.push_back(sym);
  return F().partition ? F().partition(sym) : 1;
}

int FakeFormat(char* sym, const char*, const char*, int, int) {
  F().Record("AP_FormatDisk");
  F().formatted.push_back(sym);
  return F().format ? F().format(sym) : 1;
}

int FakeSecurityStatus(char* sym, int, unsigned char* status) {
  F().Record("AP_GetSecurityStatus");
  if (F().securityStatus) return F().securityStatus(sym, status);
  status[2] = 0;
  return 1;
}

int FakeLogin(char* sym, unsigned char* password, int) {
  F().Record("AP_Login");
  // All 32 bytes are kept, padding included, so tests can check both the text and its zero fill.
  F().lastPassword.assign(password, password + 32);
  return F().login ? F().login(sym, password) : 1;
}

int FakeSetPwd(char* sym, unsigned char* password) {
  F().Record("AP_SetPwd");
  F().lastPassword.assign(password, password + 32);
  return F().setPassword ? F().setPassword(sym, password) : 1;
}

int FakeChangePwd(char* sym, unsigned char* block) {
  F().Record("AP_ChangePwd");
  F().lastPassword.assign(block, block + 64);
  return F().changePassword ? F().changePassword(sym, block) : 1;
}

int FakeFingerprintControl(char* sym, int on) {
  F().Record("AP_FingerPrintFunctControl");
  // Unlike most entries, the control entry returns 0 by default; SetFingerprintUnlock reports that
  // as success (1).
  return F().fingerprintControl ? F().fingerprintControl(sym, on) : 0;
}

int FakeFingerprintStatus(char* sym, unsigned char* status) {
  F().Record("AP_GetFingerprintStatus_VendorEx");
  return F().fingerprintStatus ? F().fingerprintStatus(sym, status) : 1;
}

int FakeSend(char* sym, unsigned char* frame, int length) {
  F().Record("AP_SendFingerprint");
  return F().sendFingerprint ? F().sendFingerprint(sym, frame, length) : 0;
}

int FakeReceive(char* sym, unsigned char* frame, int length) {
  F().Record("AP_ReceiveFingerprint");
  return F().receiveFingerprint ? F().receiveFingerprint(sym, frame, length) : 0;
}

int FakeReadCustom(char*, unsigned char* data, int length) {
  F().Record("AP_ReadCustomData_New");
  // A read succeeds only with a length of exactly 512.
  if (F().failCustomRead || length != 512) return 0;
  std::memcpy(data, F().customData, 512);
  return 1;
}

int FakeWriteCustom(char*, unsigned char* data, int length) {
  F().Record("AP_WriteCustomData_New");
  if (length != 512) return 0;
  // Each failing write uses up one count and leaves customData unchanged, so with a count of 1
  // only the next write fails.
  if (F().failCustomWrites > 0) {
    --F().failCustomWrites;
    return 0;
  }
  ++F().customWrites;
  std::memcpy(F().customData, data, 512);
  return 1;
}

}  // namespace

FakeLibrary::FakeLibrary() {
  std::memset(customData, 0, sizeof customData);
  current = this;
}

FakeLibrary::~FakeLibrary() { current = nullptr; }

BridgeEntries FakeLibrary::Entries() const {
  BridgeEntries e;
// ORLU_BRIDGE_ENTRIES expands this macro once per entry name, which sets every entry to its stub
// before the overrides below.
#define ORLU_FAKE_STUB(name, need) e.name = &Stub<name##_t>::Call;
  ORLU_BRIDGE_ENTRIES(ORLU_FAKE_STUB)
#undef ORLU_FAKE_STUB
  e.GetUsbIdList = &FakeGetUsbIdList;
  e.JMGetDiskLetterEx = &FakeGetDiskLetterEx;
  e.AP_GetProductInfo = &FakeGetProductInfo;
  e.AP_GetSecurityStatus = &FakeSecurityStatus;
  e.AP_Login = &FakeLogin;
  e.AP_SetPwd = &FakeSetPwd;
  e.AP_ChangePwd = &FakeChangePwd;
  e.AP_EraseSecurityInfo = &FakeEraseSecurityInfo;
  e.AP_EraseSecurityInfoSafeMode = &FakeEraseSecurityInfoSafeMode;
  e.JMChipRstEx = &FakeChipReset;
  e.AP_DiskPartition = &FakePartition;
  e.AP_FormatDisk = &FakeFormat;
  e.JMSafeRemoveEx = &FakeSafeRemove;
  e.AP_SendFingerprint = &FakeSend;
  e.AP_ReceiveFingerprint = &FakeReceive;
  e.AP_ReadCustomData_New = &FakeReadCustom;
  e.AP_WriteCustomData_New = &FakeWriteCustom;
  e.AP_FingerPrintFunctControl = &FakeFingerprintControl;
  e.AP_GetFingerprintStatus_VendorEx = &FakeFingerprintStatus;
  return e;
}

// Lists the drives once and throws the records away, so the bridge has its drive table filled
// before a test runs.
void FakeLibrary::Bind(BridgeApi& bridge) const {
  bridge.BindEntries(Entries());
  std::vector<std::unique_ptr<DriveRecord>> records;
  bridge.ListProductDrives(records);
}

void FakeLibrary::Record(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(name);
}

std::vector<std::string> FakeLibrary::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int FakeLibrary::CountCalls(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), name));
}

void FakeLibrary::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}
