// UTF-8 (our text) to and from Windows' wide text, at the edge of the Win32
// files; and the words of a Windows error, for the reasons we report.
#pragma once

#include <string>
#include <string_view>

namespace platform::win {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// What GetLastError's `code` means, in Windows' words (without the line end).
std::string ErrorText(unsigned long code);

}  // namespace platform::win
