/*
 * Binds the bridge library's entry table into a BridgeApi and keeps the drive symbol table.
 * BindBridgeLibrary loads the library and resolves each entry by name through the
 * ORLU_BRIDGE_ENTRIES list. BindEntries then checks the entries the given user requires and, for
 * the client, publishes the fingerprint and custom-data entries process-wide. Unbind withdraws
 * that publication and runs before every rebind and in the destructor. RefreshSymbolTable refills
 * the table under tableLock_, and CopySymbol and FindSymbol read it under the same lock.
 */
#include "common/bridge/bridge_api.h"

#include <cstring>

#include "common/bridge/diagnostic_sink.h"
#include "common/bridge/shared_entries.h"
#include "platform/disk_formatting.h"
#include "platform/dynamic_library.h"

BridgeApi::BridgeApi()
    : clock_(&platform::Clock::Real()), diskFormatting_(&platform::SystemDiskFormatting()) {}

BridgeApi::~BridgeApi() {
  // The process-wide pointers lead into the library about to be unloaded.
  Unbind();
}

bool BridgeApi::BindBridgeLibrary(const std::string& fileName, BridgeUser user) {
  // A library bound before is unloaded below: withdraw every pointer into it
  // first.
  Unbind();
  // On failure library_ is null and the Unbind above has already cleared the entries, so the
  // object stays unbound.
  library_ = platform::DynamicLibrary::LoadFromOwnFolderFirst(fileName);
  if (!library_) {
    errorText_ = kBridgeBindError;
    return false;
  }
  BridgeEntries resolved;
// Each entry is looked up by its own name. A missing export stays null, and BindEntries judges
// that against the user's need.
#define ORLU_RESOLVE_ENTRY(name, need) \
  resolved.name = reinterpret_cast<name##_t>(library_->Resolve(#name));
  ORLU_BRIDGE_ENTRIES(ORLU_RESOLVE_ENTRY)
#undef ORLU_RESOLVE_ENTRY
  return BindEntries(resolved, user);
}

bool BridgeApi::BindEntries(const BridgeEntries& entries, BridgeUser user) {
  bool complete = true;
// Only an entry this user requires can fail the binding. A null AP_ReadCustomData_New fails the
// client's binding but not the service's.
#define ORLU_CHECK_ENTRY(name, need) \
  if (IsEntryRequired(need, user) && entries.name == nullptr) complete = false;
  ORLU_BRIDGE_ENTRIES(ORLU_CHECK_ENTRY)
#undef ORLU_CHECK_ENTRY
  if (!complete) {
    // This also drops an earlier binding, so a failed bind never leaves old entries in use.
    Unbind();
    errorText_ = kBridgeBindError;
    return false;
  }
  entries_ = entries;
  bound_ = true;
  errorText_.clear();
  // The flag is set before publishing, so Unbind withdraws exactly what this object published.
  publishedShared_ = user == BridgeUser::kClient;
  if (publishedShared_) {
    bridge::SetSharedEntries({entries_.AP_SendFingerprint, entries_.AP_ReceiveFingerprint,
                              entries_.AP_ReadCustomData_New, entries_.AP_WriteCustomData_New},
                             this);
    // A sink someone installed on purpose stays.
    if (bridge::GetDiagnosticSink() == nullptr) {
      bridge::SetDiagnosticSink(bridge::DefaultDiagnosticSink());
    }
  }
  // GetSDKVer is optional, so it is called only when resolved; the zeroed buffer matches its
  // 16-byte version argument.
  if (entries_.GetSDKVer) {
    char version[16] = {};
    entries_.GetSDKVer(version);
  }
  return true;
}

void BridgeApi::Unbind() {
  // Only what this object published; another bound object keeps its own.
  if (publishedShared_) bridge::WithdrawSharedEntries(this);
  publishedShared_ = false;
  entries_ = BridgeEntries{};
  bound_ = false;
}

bool BridgeApi::CopySymbol(int index, SymbolBuffer& out) const {
  std::memset(out, 0, kSymbolSize);
  // For a bad index, out is left all zeros.
  if (index < 0 || index >= kMaxSymbols) return false;
  tableLock_.Enter();
  // Only 63 bytes are copied; the last byte of out stays zero from the memset, so the copy is
  // always terminated.
  std::memcpy(out, symbols_ + index * kSymbolSize, kSymbolSize - 1);
  tableLock_.Leave();
  return true;
}

int BridgeApi::FindSymbol(const char* symbol) const {
  if (symbol == nullptr || symbol[0] == '\0') return -1;
  platform::CriticalSectionGuard hold(tableLock_);
  // Only slots below the last listing's count are searched, each compared over its whole 63-byte
  // stored symbol.
  const int count = symbolCount_.load();
  for (int i = 0; i < count; ++i) {
    if (std::strncmp(symbols_ + i * kSymbolSize, symbol, kSymbolSize - 1) == 0) return i;
  }
  return -1;
}

int BridgeApi::RefreshSymbolTable() {
  // GetUsbIdList is required for every user, so a bound object always has it.
  if (!bound_) return 0;
  // The library fills a private buffer; the table only ever holds a
  // terminated, bounded copy.
  auto fresh = std::make_unique<char[]>(kMaxSymbols * kSymbolSize);
  std::memset(fresh.get(), 0, kMaxSymbols * kSymbolSize);
  int count = entries_.GetUsbIdList(fresh.get(), kMaxSymbols);
  // Clamps the library's count: -3 becomes 0 and 300 becomes 256.
  if (count < 0) count = 0;
  if (count > kMaxSymbols) count = kMaxSymbols;
  // Terminates every slot, including those past count, whatever the library wrote.
  for (int i = 0; i < kMaxSymbols; ++i) fresh[i * kSymbolSize + kSymbolSize - 1] = '\0';
  // The lock covers only the copy, not the library call, so readers are not held up while the
  // library lists.
  tableLock_.Enter();
  std::memcpy(symbols_, fresh.get(), sizeof symbols_);
  symbolCount_.store(count);
  tableLock_.Leave();
  return count;
}
