/*
 * Converts between UTF-8 and Windows wide text through the portable UTF-16 routines, and turns a
 * Windows error code into its system message.
 */
#include "platform/win/wide.h"

#include "platform/text.h"
#include "platform/win/windows_api.h"

namespace platform::win {

// wchar_t is UTF-16 on Windows, so the portable conversions serve.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string ErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, which is freed with LocalFree, and length counts wide
  // characters. On failure, code 5 reads "error 5".
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string said = length && text ? Narrow(std::wstring_view(text, length))
                                    : "error " + std::to_string(code);
  if (text) ::LocalFree(text);
  // System messages end in a line break, which is dropped here.
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
    said.pop_back();
  return said;
}

}  // namespace platform::win
