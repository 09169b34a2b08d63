/*
 * Loads the bridge library, resolves its entries into one table, lists the attached drives whose
 * product string equals kProductName and reads a drive's security state. BindBridgeLibrary must
 * succeed first; every other method returns early while the object is unbound. ListProductDrives
 * fills the shared symbol buffer and stores its count, and GetDriveSecurityState reads slots of
 * that same buffer, so it always sees the latest listing.
 */
#include "service/service_bridge.h"

#include <cstdio>
#include <cstring>

#include "common/bridge/drive_record.h"
#include "platform/dynamic_library.h"

namespace svc {
namespace {

constexpr char kBindError[] = "Initalize the API entries fail!";

}  // namespace

// The buffer holds kMaxSymbols slots of kSymbolSize bytes (256 × 64 = 16384), zero-filled.
BridgeApi::BridgeApi() : symbols_(new char[kMaxSymbols * kSymbolSize]()) {}

BridgeApi::~BridgeApi() = default;

bool BridgeApi::BindBridgeLibrary(const std::string& fileName) {
  // Cleared first so that any failed bind leaves no entries from an earlier bind.
  bound_ = false;
  entries_ = BridgeEntries{};
  library_ = platform::DynamicLibrary::LoadFromOwnFolderFirst(fileName);
  if (!library_) {
    errorText_ = kBindError;
    return false;
  }
  // Entries are resolved into a local table and kept only when every required one was found; a
  // missing optional entry such as GetSDKVer or AP_EraseDisk stays null without failing the bind.
  BridgeEntries resolved;
  bool complete = true;
#define ORLU_SERVICE_RESOLVE(name, required)                            \
  resolved.name = reinterpret_cast<name##_t>(library_->Resolve(#name)); \
  if ((required) && resolved.name == nullptr) complete = false;
  ORLU_SERVICE_BRIDGE_ENTRIES(ORLU_SERVICE_RESOLVE)
#undef ORLU_SERVICE_RESOLVE
  if (!complete) {
    library_.reset();
    errorText_ = kBindError;
    return false;
  }
  entries_ = resolved;
  bound_ = true;
  errorText_.clear();
  return true;
}

void BridgeApi::QuerySdkVersion() {
  if (!bound_ || entries_.GetSDKVer == nullptr) return;
  char version[16] = {};
  entries_.GetSDKVer(version);
}

void BridgeApi::CopySymbol(int index, char (&out)[kSymbolSize]) const {
  std::memset(out, 0, kSymbolSize);
  // At most kSymbolSize - 1 bytes are copied, so the last byte stays zero and the symbol is
  // terminated even when the library fills all 64 bytes of its slot.
  std::memcpy(out, symbols_.get() + index * kSymbolSize, kSymbolSize - 1);
}

int BridgeApi::ListProductDrives(std::vector<DriveRecord>& records) {
  records.clear();
  if (!bound_) return 0;
  std::memset(symbols_.get(), 0, kMaxSymbols * kSymbolSize);
  int count = entries_.GetUsbIdList(symbols_.get(), kMaxSymbols);
  if (count < 0) count = 0;
  // Clamped to 0..kMaxSymbols; symbolCount_ then bounds the slots GetDriveSecurityState accepts.
  if (count > kMaxSymbols) count = kMaxSymbols;
  symbolCount_ = count;
  if (count == 0) return 0;
  for (int i = 0; i < count; ++i) {
    char symbol[kSymbolSize];
    CopySymbol(i, symbol);
    char letters[26] = {};
    const bool haveLetters = entries_.JMGetDiskLetterEx(symbol, letters) == 1;
    letters[sizeof letters - 1] = '\0';
    char line[90];
    const int length = haveLetters
                           ? std::snprintf(line, sizeof line, "%s\t << %s >>\n", symbol, letters)
                           : std::snprintf(line, sizeof line, "%s\t <<  >>\n", symbol);
    if (length < 0) line[0] = '\0';

    char query[kSymbolSize];
    CopySymbol(i, query);
    char vendor[64] = {}, product[64] = {}, serial[64] = {}, revision[42] = {};
    entries_.AP_GetProductInfo(query, vendor, product, serial, revision);
    product[sizeof product - 1] = '\0';
    // Only drives whose product string equals kProductName become records; the result is still 1
    // when none matches.
    if (std::strcmp(product, kProductName) != 0) continue;
    records.push_back(DriveRecord{i, line, haveLetters ? letters : ""});
  }
  return 1;
}

int BridgeApi::GetDriveSecurityState(int index) {
  if (!bound_ || index < 0 || index >= symbolCount_) return kSecurityQueryFailed;
  char symbol[kSymbolSize];
  CopySymbol(index, symbol);
  unsigned char status[32] = {};
  return SecurityStateFromStatus(entries_.AP_GetSecurityStatus(symbol, 3, status), status);
}

}  // namespace svc
