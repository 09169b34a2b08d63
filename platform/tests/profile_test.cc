/*
 * Checks the INI profile functions on files in each test's own TempDir. Reads run through a table
 * of cases: letter case, blanks, quotes, comments, duplicates, line endings, and UTF-8 or UTF-16LE
 * byte-order marks. Further tests cover the 511-unit cap on returned text, listing section and key
 * names, the UTF-16 string forms, and writes. Writes must update a key in place and keep the
 * file's encoding. They must follow a symbolic link and refuse text that would not read back as
 * written.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/test_dir.h"
#include "platform/text.h"

namespace platform {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string Utf16LeWithBom(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// One read case. The file is written byte for byte, then section and key are looked up with the
// default "dflt".
struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  std::string expected;  // the default is "dflt"
};

// Test listings name a case by its name, not by its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

TEST(ReadCaseTest, PrintsAsItsName) {
  // Proves gtest picks up the PrintTo overload: the whole case prints as "plain", with no file
  // bytes.
  EXPECT_EQ(::testing::PrintToString(ReadCase{"plain", "[F]\nk=v\n", "F", "k", "v"}), "plain");
}

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, Reads) {
  TempDir dir;
  const std::string path = dir / "test.ini";
  WriteFile(path, GetParam().file);
  // The same "dflt" default in every case shows whether the key was found at all, e.g. an empty
  // value ("") against a comment line ("dflt").
  EXPECT_EQ(GetPrivateProfileString(GetParam().section, GetParam().key, "dflt", path),
            GetParam().expected);
}

// The last argument names each instance after its case, so the names must be unique and use only
// letters, digits and underscores. In the utf16le_bom case, the two UTF-16 units come back as
// their 6 UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    ::testing::Values(
        ReadCase{"plain", "[Fields]\nAppName_pwd=Drive Tool\n", "Fields", "AppName_pwd",
                 "Drive Tool"},
        ReadCase{"names_ignore_case", "[fields]\nAPPNAME_PWD=x\n", "Fields", "AppName_pwd", "x"},
        ReadCase{"blanks_trimmed", "[Fields]\n  key \t=   two words  \n", "Fields", "key",
                 "two words"},
        ReadCase{"double_quotes_removed", "[Fields]\nkey=\"  kept  \"\n", "Fields", "key",
                 "  kept  "},
        ReadCase{"single_quotes_removed", "[Fields]\nkey='x'\n", "Fields", "key", "x"},
        ReadCase{"unbalanced_quote_kept", "[Fields]\nkey=\"open\n", "Fields", "key", "\"open"},
        ReadCase{"value_may_hold_equals", "[Fields]\nkey=a=b\n", "Fields", "key", "a=b"},
        ReadCase{"empty_value_is_not_default", "[Fields]\nkey=\n", "Fields", "key", ""},
        ReadCase{"comment_is_no_key", "[Fields]\n;key=hidden\n", "Fields", "key", "dflt"},
        ReadCase{"key_of_other_section", "[Other]\nkey=x\n[Fields]\nk2=y\n", "Fields", "key",
                 "dflt"},
        ReadCase{"missing_section", "[Other]\nkey=x\n", "Fields", "key", "dflt"},
        ReadCase{"first_duplicate_wins", "[Fields]\nkey=1\nkey=2\n", "Fields", "key", "1"},
        ReadCase{"spaced_section_header", "[ Fields ]\nkey=x\n", "Fields", "key", "x"},
        ReadCase{"crlf_lines", "[Fields]\r\nkey=x\r\nk2=y\r\n", "Fields", "key", "x"},
        ReadCase{"no_final_newline", "[Fields]\nkey=x", "Fields", "key", "x"},
        ReadCase{"utf8_bom", "\xEF\xBB\xBF[Fields]\nkey=\xE5\xAE\x89\n", "Fields", "key",
                 "\xE5\xAE\x89"},
        ReadCase{"utf16le_bom", Utf16LeWithBom(u"[Fields]\r\nkey=\u5B89\u5168\r\n"), "Fields",
                 "key", "\xE5\xAE\x89\xE5\x85\xA8"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default is returned unchanged for a missing file, an empty default included.
TEST(ProfileTest, MissingFileGivesDefault) {
  TempDir dir;
  EXPECT_EQ(GetPrivateProfileString("Fields", "key", "dflt", dir / "absent.ini"), "dflt");
  EXPECT_EQ(GetPrivateProfileString("Fields", "key", "", dir / "absent.ini"), "");
}

TEST(ProfileTest, ReadsAreLimitedTo511UnitsWithoutSplittingACharacter) {
  TempDir dir;
  const std::string path = dir / "long.ini";
  WriteFile(path, "[Fields]\nlong=" + std::string(600, 'x') + "\n");
  // 600 characters come back as their first 511.
  EXPECT_EQ(GetPrivateProfileString("Fields", "long", "", path), std::string(511, 'x'));

  // A surrogate pair at units 511-512 would be split: the cut comes before it.
  WriteFile(path, "[Fields]\npair=" + std::string(510, 'x') + "\xF0\x9F\x94\x92tail\n");
  // 510 x's fill units 1-510; the 4-byte UTF-8 character after them needs two UTF-16 units. Only
  // unit 511 is left, so it is dropped along with everything after it.
  EXPECT_EQ(GetPrivateProfileString("Fields", "pair", "", path), std::string(510, 'x'));

  // The default is cut to the same 511 units.
  EXPECT_EQ(GetPrivateProfileString("Fields", "absent", std::string(700, 'd'), path),
            std::string(511, 'd'));
}

TEST(ProfileTest, ListsSectionsAndTheKeysOfTheFirstSectionOfAName) {
  TempDir dir;
  const std::string path = dir / "names.ini";
  WriteFile(path, Utf16LeWithBom(u"; note\r\n[Fields]\r\n A = 1\r\nb=2\r\nno equals\r\n"
                                 u"a=3\r\n[Other]\r\nc=4\r\n[fields]\r\nd=5\r\n"));
  // Section names come in file order, spelling kept, so "Fields" and "fields" both appear.
  EXPECT_EQ(GetPrivateProfileSectionNames(path),
            (std::vector<std::string>{"Fields", "Other", "fields"}));
  // Keys come only from the first section matching "FIELDS" without regard to case. " A " is
  // trimmed to "A", and "A" and "a" are both listed. The comment and the "no equals" line give no
  // key, and d belongs to the later [fields].
  EXPECT_EQ(GetPrivateProfileKeyNames("FIELDS", path), (std::vector<std::string>{"A", "b", "a"}));
  EXPECT_TRUE(GetPrivateProfileKeyNames("Absent", path).empty());
  EXPECT_TRUE(GetPrivateProfileSectionNames(dir / "absent.ini").empty());
}

TEST(ProfileTest, WideFormsUseUtf16) {
  TempDir dir;
  // The path itself holds a non-ASCII character, so the UTF-16 path must reach the file system
  // correctly.
  const std::u16string path = Utf8ToUtf16(dir / "\xE5\xAE\x89.ini");
  ASSERT_TRUE(WritePrivateProfileString(u"Fields", u"hint", u"\u5B89\u5168", path));
  EXPECT_EQ(GetPrivateProfileString(u"Fields", u"hint", u"", path), u"\u5B89\u5168");
  EXPECT_EQ(GetPrivateProfileString(u"Fields", u"none", u"d", path), u"d");
}

TEST(ProfileWriteTest, CreatesFileAndSection) {
  TempDir dir;
  const std::string path = dir / "ModeConfig.ini";
  ASSERT_TRUE(WritePrivateProfileString("Fields", "mode", "1", path));
  // A new file gets "\n" line endings and no byte-order mark.
  EXPECT_EQ(ReadFile(path), "[Fields]\nmode=1\n");
  ASSERT_TRUE(WritePrivateProfileString("Other", "k", "v", path));
  EXPECT_EQ(GetPrivateProfileString("Other", "k", "", path), "v");
  EXPECT_EQ(GetPrivateProfileString("Fields", "mode", "", path), "1");
}

TEST(ProfileWriteTest, UpdatesInPlaceKeepingTheRestOfTheFile) {
  TempDir dir;
  const std::string path = dir / "lang.ini";
  WriteFile(path,
            "; language file\r\n[Fields]\r\nMode = 0\r\nother=keep \"me\"\r\n\r\n"
            "[Next]\r\nmode=untouched\r\n");
  // Section and key match without regard to case. The line keeps the key's spelling "Mode" but
  // loses the blanks around '='. Comments, other lines, the blank line and CRLF endings stay, and
  // mode in [Next] is untouched.
  ASSERT_TRUE(WritePrivateProfileString("fields", "mode", "1", path));
  EXPECT_EQ(ReadFile(path),
            "; language file\r\n[Fields]\r\nMode=1\r\nother=keep \"me\"\r\n\r\n"
            "[Next]\r\nmode=untouched\r\n");

  // A new key joins its own section, after the section's last entry.
  ASSERT_TRUE(WritePrivateProfileString("Fields", "added", "2", path));
  // The new line goes after "other", ahead of the blank line, and takes the file's CRLF ending.
  EXPECT_EQ(ReadFile(path),
            "; language file\r\n[Fields]\r\nMode=1\r\nother=keep \"me\"\r\nadded=2\r\n\r\n"
            "[Next]\r\nmode=untouched\r\n");
}

TEST(ProfileWriteTest, KeepsUtf16EncodingAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir / "utf16.ini";
  WriteFile(path, Utf16LeWithBom(u"[Fields]\r\ntitle=\u5B89\u5168\r\n"));
  ASSERT_TRUE(WritePrivateProfileString("Fields", "mode", "1", path));
  EXPECT_EQ(ReadFile(path), Utf16LeWithBom(u"[Fields]\r\ntitle=\u5B89\u5168\r\nmode=1\r\n"));
  // Exactly one entry in the folder: no temporary file is left beside the ini.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ProfileWriteTest, WritesThroughASymbolicLink) {
  TempDir dir;
  WriteFile(dir / "real.ini", "[Fields]\nmode=0\n");
  std::error_code error;
  std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini", error);
  // Windows lets only a privileged or developer-mode account make links.
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  ASSERT_TRUE(WritePrivateProfileString("Fields", "mode", "1", dir / "link.ini"));
  // The link is still a link, and the change went to its target.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(ReadFile(dir / "real.ini"), "[Fields]\nmode=1\n");
}

TEST(ProfileWriteTest, ReportsFailureAndRefusesTextThatWouldNotReadBack) {
  TempDir dir;
  // The missing folder is not made; the write just fails.
  EXPECT_FALSE(WritePrivateProfileString("Fields", "mode", "1", dir / "missing/ModeConfig.ini"));

  const std::string path = dir / "test.ini";
  const std::string original = "[Fields]\nmode=0\n";
  WriteFile(path, original);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {
      {"Fields", "mode", "1\n[Evil]"}, {"Fields", "mode", "1\r"}, {"Fields", "a=b", "1"},
      {"Fie]lds", "mode", "1"},        {"Fields", "", "1"},       {"", "mode", "1"},
      {"Fields", ";mode", "1"},        {"Fields", "mo\nde", "1"},
  };
  // Each refused text would read back differently. A line break in a value starts a new line or
  // section, and '=' in a key splits it. ']' ends a section name, an empty name cannot be found,
  // and a leading ';' makes a comment.
  for (const auto& c : refused) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path))
        << c.section << "/" << c.key;
  }
  // No refused write touched the file.
  EXPECT_EQ(ReadFile(path), original);
}

}  // namespace
}  // namespace platform
