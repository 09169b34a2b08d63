/*
 * Tests the UTF-8 and UTF-16 conversions, truncation and single code point encoders of
 * platform/text.h. The expected text in each case is spelled out beside its input. Utf8Case feeds
 * a parameterised suite whose test names come from the case name. The other tests build their
 * cases inline. Malformed input in either direction is expected to turn into U+FFFD and never to
 * drop the text that follows.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace platform {
namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Test listings name a case by its name, not by its bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

// Checks that googletest finds the PrintTo overload beside Utf8Case, so a failing case is listed
// as "ascii" rather than as raw bytes.
TEST(Utf8CaseTest, PrintsAsItsName) {
  EXPECT_EQ(::testing::PrintToString(Utf8Case{"ascii", "ORLU", u"ORLU"}), "ascii");
}

// Each Values entry below becomes one instance, named by the last lambda from the case's name
// field.
class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, Converts) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// Each malformed sequence becomes one U+FFFD per maximal invalid subpart, and
// the text after it survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    ::testing::Values(Utf8Case{"ascii", "ORLU SSD", u"ORLU SSD"},
                      Utf8Case{"two_byte", "caf\xC3\xA9", u"caf\u00E9"},
                      Utf8Case{"three_byte", "\xE5\xAE\x89\xE5\x85\xA8", u"\u5B89\u5168"},
                      Utf8Case{"four_byte", "\xF0\x9F\x94\x92", u"\U0001F512"},
                      Utf8Case{"lone_continuation", "a\x80z", u"a\uFFFDz"},
                      Utf8Case{"invalid_byte", "a\xFFz", u"a\uFFFDz"},
                      Utf8Case{"truncated_at_end", "a\xE2\x82", u"a\uFFFD"},
                      Utf8Case{"truncated_before_ascii", "\xE2\x82z", u"\uFFFDz"},
                      Utf8Case{"overlong_two_byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"overlong_three_byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"above_unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// A surrogate without its partner becomes the three-byte UTF-8 replacement character. A low unit
// followed by a high one is two lone surrogates, not a reversed pair, so it gives two
// replacements.
TEST(Utf16ToUtf8Test, ConvertsPairsAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"\u5B89\u5168 ok", "\xE5\xAE\x89\xE5\x85\xA8 ok"},
      {u"\U0001F512", "\xF0\x9F\x94\x92"},
      {std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},  // high at the end
      {std::u16string{char16_t(0xDD12), u'b'},
       "\xEF\xBF\xBD"
       "b"},  // lone low
      {std::u16string{char16_t(0xDD12), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
}

// The round trip must give back the two-unit emoji intact. WideToAnsi matching Utf16ToUtf8 pins
// the narrow encoding to UTF-8.
TEST(TextConversionTest, RoundTripsAndAnsiIsUtf8) {
  const std::u16string text = u"Passw\u00F6rter \u5B89\u5168 \U0001F512";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(WideToAnsi(text), Utf16ToUtf8(text));
  EXPECT_EQ(AnsiToWide("caf\xC3\xA9"), u"caf\u00E9");
}

TEST(TextTruncateTest, NeverSplitsACharacter) {
  // The pair occupies units 2 and 3, so a limit of 3 would split it.
  const std::u16string pair = u"ab\U0001F512c";  // a b <high low> c
  EXPECT_EQ(TruncateUtf16(pair, 3), u"ab");
  // A limit of 4 ends exactly after the pair and keeps it.
  EXPECT_EQ(TruncateUtf16(pair, 4), u"ab\U0001F512");
  EXPECT_EQ(TruncateUtf16(pair, 10), pair);
  EXPECT_EQ(TruncateUtf16(pair, 0), u"");

  const std::string utf8 =
      "a\xE5\xAE\x89"
      "b";  // a, 3-byte char, b
  // The three-byte character takes bytes 1 to 3, so limits 2 and 3 fall inside it and back off to
  // "a". Only 4 keeps it.
  EXPECT_EQ(TruncateUtf8(utf8, 1), "a");
  EXPECT_EQ(TruncateUtf8(utf8, 2), "a");
  EXPECT_EQ(TruncateUtf8(utf8, 3), "a");
  EXPECT_EQ(TruncateUtf8(utf8, 4), "a\xE5\xAE\x89");
  // A limit of 3 cuts inside the only, four-byte character, which leaves nothing.
  EXPECT_EQ(TruncateUtf8("\xF0\x9F\x94\x92", 3), "");
  // Bytes that are not valid UTF-8 are cut where asked.
  EXPECT_EQ(TruncateUtf8("\x80\x80\x80\x80\x80", 2), "\x80\x80");
}

// The cases sit on each side of the points where the encoded length changes: 0x7F and 0x80 go from
// one byte to two, 0x7FF and 0x800 from two to three, and 0xFFFF and 0x10000 from one UTF-16 unit
// to two and from three bytes to four.
TEST(CodePointEncodingTest, EachBoundaryTakesTheRightUnitsAndBytes) {
  struct Case {
    char32_t cp;
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {0x41, u"A", "A"},
      {0x7F, u"\x7F", "\x7F"},
      {0x80, u"\u0080", "\xC2\x80"},
      {0x7FF, u"\u07FF", "\xDF\xBF"},
      {0x800, u"\u0800", "\xE0\xA0\x80"},
      {0xFFFF, u"\uFFFF", "\xEF\xBF\xBF"},
      {0x10000, u"\U00010000", "\xF0\x90\x80\x80"},
      {0x10FFFF, u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    const auto code = static_cast<std::uint32_t>(c.cp);
    char16_t units[2];
    // EncodeUtf16 and EncodeUtf8 return how many units or bytes they wrote, and that count is used
    // as the length.
    EXPECT_EQ(std::u16string(units, EncodeUtf16(c.cp, units)), c.utf16) << std::hex << code;
    char bytes[4];
    EXPECT_EQ(std::string(bytes, EncodeUtf8(c.cp, bytes)), c.utf8) << std::hex << code;
    // Only code points above 0xFFFF come out as two units, so only they have a pair to decode
    // back.
    if (c.utf16.size() == 2) {
      EXPECT_EQ(static_cast<std::uint32_t>(DecodeSurrogatePair(c.utf16[0], c.utf16[1])), code);
    }
  }
}

}  // namespace
}  // namespace platform
