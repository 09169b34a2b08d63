// Conversions between the system's wide text (UTF-16, as the UI works with it)
// and narrow text. The narrow "ANSI" code page is UTF-8 on Linux and, by their
// manifest, for our programs on Windows: the ANSI conversions are the UTF-8
// ones. Invalid input never fails: each malformed sequence becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

inline std::string WideToAnsi(std::u16string_view wide) { return Utf16ToUtf8(wide); }
inline std::u16string AnsiToWide(std::string_view ansi) { return Utf8ToUtf16(ansi); }

// The longest prefix of `text` of at most `maxUnits` code units that does not
// end inside a surrogate pair (UTF-16) or a multi-byte sequence (UTF-8).
std::u16string_view TruncateUtf16(std::u16string_view text, std::size_t maxUnits);
std::string_view TruncateUtf8(std::string_view text, std::size_t maxBytes);

// The two halves of a UTF-16 surrogate pair.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One code point (at most U+10FFFF) in UTF-16: one unit, or a surrogate pair
// above U+FFFF. Returns the number of units written to `out`.
constexpr std::size_t EncodeUtf16(char32_t cp, char16_t (&out)[2]) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  out[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  return 2;
}
// The code point of a surrogate pair.
constexpr char32_t DecodeSurrogatePair(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}
// One code point (at most U+10FFFF) in UTF-8; returns the bytes written.
std::size_t EncodeUtf8(char32_t cp, char (&out)[4]);

// The characters (code points) of `text`: a surrogate pair counts once, a
// lone half once.
std::size_t CodePointCount(std::u16string_view text);

}  // namespace platform
