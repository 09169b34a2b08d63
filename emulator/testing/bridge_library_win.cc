/*
 * Loads the bridge library with LoadLibraryExW from a UTF-8 path and resolves each binding-table
 * entry by name; ok_ stays true only when every entry is found.
 */
#include "platform/utf8_path.h"
#include "platform/win/windows_api.h"
#include "emulator/testing/bridge_library.h"

namespace drivesim::testing {

// LOAD_WITH_ALTERED_SEARCH_PATH with a full path makes the library's own folder the first place
// its dependencies are searched for.
BridgeLibrary::BridgeLibrary(const std::string& path)
    : handle_(::LoadLibraryExW(platform::PathFromUtf8(path).make_preferred().c_str(), nullptr,
                               LOAD_WITH_ALTERED_SEARCH_PATH)) {
  if (handle_ == nullptr) return;
  const HMODULE module = static_cast<HMODULE>(handle_);
  ok_ = true;
#define DRIVESIM_RESOLVE_ENTRY(entry, need)                                             \
  entry = reinterpret_cast<entry##_t>(                                                  \
      reinterpret_cast<void*>(::GetProcAddress(module, #entry)));                       \
  ok_ = ok_ && entry != nullptr;
  ORLU_BRIDGE_ENTRIES(DRIVESIM_RESOLVE_ENTRY)
#undef DRIVESIM_RESOLVE_ENTRY
}

BridgeLibrary::~BridgeLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

}  // namespace drivesim::testing
