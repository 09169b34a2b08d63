/*
 * Converts names and values between UTF-8 and wide text around the Windows environment calls,
 * refusing empty names and names holding '='.
 */
#include "platform/environment.h"

#include <stdlib.h>

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

bool ValidName(const std::string& name) {
  return !name.empty() && name.find('=') == std::string::npos;
}

}  // namespace

std::optional<std::string> EnvironmentValue(const std::string& name) {
  if (!ValidName(name)) return std::nullopt;
  const std::wstring wideName = win::Wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // A value that fits gives its length without the terminator; too small a buffer gives the size
    // needed with it. For example, a 300-character value returns 301, and the buffer grows and the
    // loop reads again.
    if (length < value.size()) {
      value.resize(length);
      return win::Narrow(value);
    }
    value.resize(length);
  }
}

// Through the C runtime, which updates its own copy (what getenv reads) and
// the process's, which CreateProcessW hands to children.
bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  if (!ValidName(name)) return false;
  if (value.empty())  // the runtime would take "" for "remove"
    return ::SetEnvironmentVariableW(win::Wide(name).c_str(), L"") != 0;
  return ::_wputenv_s(win::Wide(name).c_str(), win::Wide(value).c_str()) == 0;
}

bool UnsetEnvironmentValue(const std::string& name) {
  if (!ValidName(name)) return false;
  // The runtime takes an empty value to mean removal.
  return ::_wputenv_s(win::Wide(name).c_str(), L"") == 0;
}

bool SessionHasDisplay() {
  USEROBJECTFLAGS flags{};
  const HWINSTA station = ::GetProcessWindowStation();
  return station &&
         ::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace platform
