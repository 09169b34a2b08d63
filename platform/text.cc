/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. DecodeUtf8 or a surrogate pair
 * yields the code point, and EncodeUtf16 or EncodeUtf8 writes it back out. Malformed input never
 * stops a conversion: each bad sequence becomes U+FFFD and decoding resumes at the next byte that
 * could start a sequence. The truncation functions cut at a code-unit limit without splitting a
 * pair or a multi-byte sequence.
 */
#include "platform/text.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point at `i` and advances past it. A malformed sequence is
// consumed up to the first byte that cannot continue it (the maximal subpart)
// and decodes as U+FFFD.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  // The caller guarantees i < s.size(). Each call consumes at least this lead byte, so a loop over
  // the input always advances.
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 would only encode values below 0x80, so they fall with bytes 0x80 to 0xBF and
  // 0xF5 to 0xFF to the final branch, which consumes one byte as U+FFFD.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    // E0 80 80 would be a three-byte form of U+0000; requiring A0 or higher rejects every such
    // overlong form.
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return kReplacement;
    const auto c = static_cast<unsigned char>(s[i]);
    // i is not advanced past the offending byte, so it starts the next decode. For example, E2 82
    // 41 gives U+FFFD then 'A'.
    if (k == 0 ? (c < lo || c > hi) : !IsContinuation(c)) return kReplacement;
    // For example, C3 A9: cp starts as 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

}  // namespace

// No range check is made: the caller passes a value of at most U+10FFFF. Surrogate values are
// written as three bytes like any other.
std::size_t EncodeUtf8(char32_t cp, char (&out)[4]) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

std::size_t CodePointCount(std::u16string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A matched high-low pair counts once; a lone half, either kind, counts as one on its own.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    ++n;
  }
  return n;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // A UTF-8 byte count is never smaller than the number of UTF-16 units it decodes to, so this
  // reserve is never too small.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char16_t units[2];
    out.append(units, EncodeUtf16(DecodeUtf8(utf8, i), units));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      AppendUtf8(out, DecodeSurrogatePair(c, utf16[i + 1]));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string_view TruncateUtf16(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  std::size_t n = maxUnits;
  // If the cut falls between the halves of a pair, the high half goes too. For example, "a" plus a
  // pair with maxUnits 2 keeps only "a".
  if (n > 0 && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) --n;
  return text.substr(0, n);
}

std::string_view TruncateUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t n = maxBytes;
  // Back up over continuation bytes to the lead byte of the cut sequence, then
  // keep that sequence only if it ends exactly at the cut.
  std::size_t lead = n;
  // Backs over at most three continuation bytes, the most any valid sequence has.
  while (lead > 0 && IsContinuation(static_cast<unsigned char>(text[lead - 1])) && n - lead < 3)
    --lead;
  if (lead > 0) {
    const auto c = static_cast<unsigned char>(text[lead - 1]);
    // The lead byte gives the sequence length: 2 for 0xC0 to 0xDF, 3 for 0xE0 to 0xEF, 4 from
    // 0xF0.
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // Only a real lead byte can drop the sequence. For example, C3 A9 cut at 1 byte gives len 2
    // and 0 + 2 > 1, so n becomes 0.
    if (c >= 0xC0 && (lead - 1) + len > n) n = lead - 1;
  }
  return text.substr(0, n);
}

}  // namespace platform
