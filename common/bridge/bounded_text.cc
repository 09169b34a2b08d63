/*
 * Converts between UTF-8 and UTF-16 into fixed-size buffers. Each conversion reads up to the first
 * 0 or the source size, writes only whole characters, and stops when the next one would leave no
 * room for the terminator. Invalid input becomes U+FFFD. The other helpers copy UTF-16 units to
 * and from little-endian byte fields and find a cut that keeps surrogate pairs together.
 */
#include "common/bridge/bounded_text.h"

#include "platform/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at src[i..end); advances i. Invalid sequences yield
// U+FFFD and consume one byte.
char32_t DecodeUtf8(const unsigned char* src, std::size_t end, std::size_t& i) {
  unsigned char lead = src[i];
  int extra;
  char32_t cp;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // Every continuation byte must lie before end. A three-byte lead with only one byte after it
  // becomes U+FFFD and consumes only the lead, and the next byte is then decoded on its own.
  if (i + static_cast<std::size_t>(extra) >= end) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char next = src[i + k];
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // Overlong forms are rejected: C0 80 decodes to 0, below the 0x80 minimum for one extra byte, so
  // it gives U+FFFD.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

}  // namespace

std::size_t Utf8ToUtf16Bounded(const char* src, std::size_t srcBytes, char16_t* dst,
                               std::size_t dstUnits) {
  if (dstUnits == 0) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  std::size_t end = 0;
  while (src && end < srcBytes && bytes[end] != 0) ++end;
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < end) {
    char16_t units[2];
    const std::size_t need = platform::EncodeUtf16(DecodeUtf8(bytes, end, i), units);
    // One unit is kept for the terminator. A character needing a surrogate pair that only half
    // fits ends the copy instead of being split.
    if (written + need > dstUnits - 1) break;
    for (std::size_t k = 0; k < need; ++k) dst[written++] = units[k];
  }
  dst[written] = 0;
  return written;
}

std::size_t Utf16ToUtf8Bounded(const char16_t* src, std::size_t srcUnits, char* dst,
                               std::size_t dstBytes) {
  if (dstBytes == 0) return 0;
  std::size_t written = 0;
  for (std::size_t i = 0; src && i < srcUnits && src[i] != 0;) {
    char32_t cp = src[i];
    std::size_t used = 1;
    if (platform::IsHighSurrogate(src[i])) {
      // A high surrogate without a low partner becomes U+FFFD and consumes only one unit.
      if (i + 1 < srcUnits && platform::IsLowSurrogate(src[i + 1])) {
        cp = platform::DecodeSurrogatePair(src[i], src[i + 1]);
        used = 2;
      } else {
        cp = kReplacement;
      }
    } else if (platform::IsLowSurrogate(src[i])) {
      cp = kReplacement;
    }
    char encoded[4];
    const std::size_t length = platform::EncodeUtf8(cp, encoded);
    if (written + length > dstBytes - 1) break;
    for (std::size_t k = 0; k < length; ++k) dst[written++] = encoded[k];
    i += used;
  }
  dst[written] = 0;
  return written;
}

void LoadUtf16Le(const std::uint8_t* bytes, std::size_t units, char16_t* out) {
  for (std::size_t i = 0; i < units; ++i) {
    out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
}

void StoreUtf16Le(const char16_t* units, std::size_t count, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
}

std::size_t Utf16CutPoint(const char16_t* text, std::size_t length, std::size_t maxUnits) {
  if (length <= maxUnits) return length;
  std::size_t cut = maxUnits;
  // With maxUnits 3 and a high surrogate at index 2, the cut moves to 2 so the pair is not split.
  if (cut > 0 && platform::IsHighSurrogate(text[cut - 1])) --cut;
  return cut;
}
