#include <cwchar>
#include <string>

#include "platform/letter_map.h"
#include "platform/win/windows_api.h"
#include "platform/utf8_path.h"

namespace platform {

// Drive letters are the machine's, not a user's, so the emulator folder is the
// machine's too: the service (local system) and the user's programs must reach
// the same daemon.
std::string DefaultDriveSimDir() {
  if (const wchar_t* data = ::_wgetenv(L"ProgramData"); data && *data)
    return Utf8FromPath(data) + "\\drivesim";
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  return Utf8FromPath(std::wstring(temp, n)) + "drivesim";
}

}  // namespace platform
