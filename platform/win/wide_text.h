// UTF-8 text of our code to and from the system's wide text, for the Win32
// files (wchar_t holds UTF-16 there).
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform::win {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace platform::win
