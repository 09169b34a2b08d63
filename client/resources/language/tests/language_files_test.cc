// Checks the shipped language files, read with the client's own reader: each
// must give the client every text it looks up, whole, and with the same printf
// placeholders as English so a formatted text stays safe.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "client/presentation/text_keys.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

using presentation::kTextKeys;

constexpr std::array<std::string_view, 7> kLanguageFiles = {
    "English.ini", "Chinese.ini", "Japan.ini", "Deusce.ini",
    "France.ini",  "Spain.ini",   "Italy.ini"};

constexpr std::string_view kSection = "Fields";
// A fingerprint name is stored in at most 15 UTF-16 units, and a default name
// gets a number of up to two digits (at most 10 fingerprints).
constexpr std::size_t kMaxFingerprintNameUnits = 15;
constexpr std::size_t kDefaultNameNumberDigits = 2;

std::string PathOf(std::string_view name) {
  return std::string(ORLU_LANGUAGE_SOURCE_DIR) + "/" + std::string(name);
}

std::string ReadFile(std::string_view name) {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string Text(std::string_view key, std::string_view file) {
  return platform::GetPrivateProfileString(kSection, key, "", PathOf(file));
}

std::size_t Utf16Units(std::string_view utf8) { return platform::Utf8ToUtf16(utf8).size(); }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Index of the first character at or after `i` that is not in `set`.
std::size_t SkipAny(std::string_view text, std::size_t i, std::string_view set) {
  while (i < text.size() && set.find(text[i]) != std::string_view::npos) ++i;
  return i;
}

// The printf conversions of a text in order ("%s", "%d", "%%", ...); a '%'
// that starts no valid conversion is listed as it stands, so it never matches.
std::vector<std::string> FormatPlaceholders(std::string_view text) {
  std::vector<std::string> found;
  std::size_t i = 0;
  while ((i = text.find('%', i)) != std::string_view::npos) {
    std::size_t j = SkipAny(text, i + 1, "-+ #0");  // flags
    j = SkipAny(text, j, "0123456789*.");           // width and precision
    j = SkipAny(text, j, "hlLqjzt");                // length
    const bool valid = j < text.size() && std::string_view("diouxXeEfFgGaAcspnSC%").find(text[j]) !=
                                              std::string_view::npos;
    const std::size_t end = valid ? j + 1 : j;
    found.emplace_back(text.substr(i, end - i));
    i = std::max(end, i + 1);
  }
  return found;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

class LanguageFileTest : public ::testing::TestWithParam<std::string_view> {
 protected:
  void SetUp() override {
    text_ = ReadFile(GetParam());
    ASSERT_FALSE(text_.empty()) << GetParam() << " is missing or empty";
  }

  std::string text_;
};

TEST_P(LanguageFileTest, IsCleanUtf8WithoutBom) {
  EXPECT_NE(text_.substr(0, 3), "\xEF\xBB\xBF") << "byte order mark";
  // Text that is not UTF-8 comes back from the conversion changed.
  const std::string back = platform::Utf16ToUtf8(platform::Utf8ToUtf16(text_));
  const auto bad = std::mismatch(text_.begin(), text_.end(), back.begin(), back.end());
  EXPECT_EQ(back, text_) << "invalid UTF-8 at byte " << (bad.first - text_.begin());
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c < 0x20 && c != '\n' && c != '\r') {
      ADD_FAILURE() << "control character " << int{c} << " at byte " << i;
      break;
    }
  }
}

TEST_P(LanguageFileTest, DefinesExactlyTheClientKeysInOneSection) {
  const std::string path = PathOf(GetParam());
  EXPECT_EQ(platform::GetPrivateProfileSectionNames(path),
            std::vector<std::string>{std::string(kSection)});

  const std::vector<std::string> names = platform::GetPrivateProfileKeyNames(kSection, path);
  std::set<std::string> seen;  // letter case folded, as the reader does
  std::vector<std::string> repeated;
  for (const std::string& name : names) {
    if (!seen.insert(Lower(name)).second) repeated.push_back(name);
  }
  std::vector<std::string> missing;
  for (const std::string_view key : kTextKeys) {
    if (seen.count(Lower(key)) == 0) missing.emplace_back(key);
  }
  std::set<std::string> expected;
  for (const std::string_view key : kTextKeys) expected.insert(Lower(key));
  std::vector<std::string> unexpected;
  for (const std::string& name : names) {
    if (expected.count(Lower(name)) == 0) unexpected.push_back(name);
  }
  EXPECT_TRUE(repeated.empty()) << "repeated, the client reads the first: " << Join(repeated);
  EXPECT_TRUE(missing.empty()) << "missing: " << Join(missing);
  EXPECT_TRUE(unexpected.empty()) << "not looked up by the client: " << Join(unexpected);
}

TEST_P(LanguageFileTest, EveryTextIsShownWholeByTheClient) {
  for (const std::string_view key : kTextKeys) {
    const std::string text = Text(key, GetParam());
    EXPECT_NE(text.find_first_not_of(" \t"), std::string::npos) << key << " is empty";
    // The reader stops at its limit: a text that reaches it may have been cut.
    EXPECT_LT(Utf16Units(text), platform::kProfileMaxChars) << key << " would be cut";
  }
}

TEST_P(LanguageFileTest, FormatPlaceholdersMatchEnglish) {
  for (const std::string_view key : kTextKeys) {
    const std::string text = Text(key, GetParam());
    EXPECT_EQ(FormatPlaceholders(text), FormatPlaceholders(Text(key, "English.ini")))
        << key << " = " << text;
  }
}

TEST_P(LanguageFileTest, DefaultFingerprintNameLeavesRoomForItsNumber) {
  const std::string name = Text("OtherAlert_FpDefaultName", GetParam());
  // Cutting the number off would give two fingerprints the same name.
  EXPECT_LE(Utf16Units(name) + kDefaultNameNumberDigits, kMaxFingerprintNameUnits) << name;
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageFileTest, ::testing::ValuesIn(kLanguageFiles),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return std::string(info.param.substr(0, info.param.find('.')));
                         });

// The new-version text is the one text used as a format, with one string
// argument; any other conversion would read an argument that is not there.
TEST(EnglishTexts, OnlyTheNewVersionTextIsAFormatWithOneStringArgument) {
  std::map<std::string, std::vector<std::string>> formats;
  for (const std::string_view key : kTextKeys) {
    auto placeholders = FormatPlaceholders(Text(key, "English.ini"));
    if (!placeholders.empty()) formats[std::string(key)] = placeholders;
  }
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Version_FoundNewVersion", {"%s"}}};
  EXPECT_EQ(formats, expected);
}

TEST(ModeFile, ShipsInNormalMode) {
  const std::string path = PathOf("ModeConfig.ini");
  EXPECT_EQ(platform::GetPrivateProfileSectionNames(path),
            std::vector<std::string>{std::string(kSection)});
  EXPECT_EQ(platform::GetPrivateProfileKeyNames(kSection, path), std::vector<std::string>{"mode"});
  EXPECT_EQ(Text("mode", "ModeConfig.ini"), "0");
}

}  // namespace
