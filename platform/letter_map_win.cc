#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/letter_map.h"

namespace platform {

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

}  // namespace

// Drive letters are the machine's, not a user's, so the emulator folder is the
// machine's too: the service (local system) and the user's programs must reach
// the same daemon.
std::string DefaultDriveSimDir() {
  if (const wchar_t* data = ::_wgetenv(L"ProgramData"); data && *data)
    return Utf8(data) + "\\drivesim";
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  return Utf8(std::wstring(temp, n)) + "drivesim";
}

}  // namespace platform
