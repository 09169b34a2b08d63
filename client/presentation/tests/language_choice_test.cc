/*
 * Checks how LANGIDs map to language codes and files, how codes and file names map both ways, and
 * how POSIX locale names map to LANGIDs. It also checks the layout file chosen for each code and
 * mode, and how the environment picks the user interface language. The environment tests clear
 * every variable they read before and after each test and before each case, so no value leaks
 * between them.
 */
#include "client/presentation/language_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/presentation/layout_files.h"

namespace presentation {
namespace {

struct LangIdCase {
  LangId id;
  std::string_view file;
};

TEST(LanguageChoiceTest, LangIdSelectsLanguageFile) {
  // The table is keyed on the whole LANGID, not only the primary language in its low ten bits. For
  // example, 0x140C gives France.ini while 0x180C, with the same primary language, gives English.
  // 0x0000 and 0xFFFF both fall back to English.
  const LangIdCase cases[] = {
      {0x0804, "Chinese.ini"}, {0x0C04, "Chinese.ini"},  // Hong Kong is Chinese...
      {0x0404, "English.ini"},                           // ...Taiwan is not
      {0x1004, "Chinese.ini"}, {0x1404, "Chinese.ini"}, {0x0411, "Japan.ini"},
      {0x0407, "Deusce.ini"},  {0x1407, "Deusce.ini"},  {0x0475, "Deusce.ini"},
      {0x040C, "France.ini"},  {0x140C, "France.ini"},  {0x180C, "English.ini"},
      {0x040A, "Spain.ini"},   {0x2C0A, "Spain.ini"},   {0x280A, "English.ini"},
      {0x500A, "Spain.ini"},   {0x540A, "English.ini"}, {0x0479, "Spain.ini"},
      {0x0410, "Italy.ini"},   {0x0810, "Italy.ini"},   {0x0478, "Italy.ini"},
      {0x0409, "English.ini"}, {0x0000, "English.ini"}, {0xFFFF, "English.ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageFileForCode(LanguageCodeForLangId(c.id)), c.file) << std::hex << c.id;
  }
}

TEST(LanguageChoiceTest, CodesAndFilesMatchBothWays) {
  const std::pair<LanguageCode, std::string_view> cases[] = {
      {kLangEnglish, "English.ini"}, {kLangChinese, "Chinese.ini"}, {kLangJapanese, "Japan.ini"},
      {kLangGerman, "Deusce.ini"},   {kLangFrench, "France.ini"},   {kLangSpanish, "Spain.ini"},
      {kLangItalian, "Italy.ini"},
  };
  for (const auto& [code, file] : cases) {
    EXPECT_EQ(LanguageFileForCode(code), file);
    EXPECT_EQ(LanguageCodeForFile(file), code);
  }
  // The numeric value of the Chinese code is fixed, not only its name.
  EXPECT_EQ(kLangChinese, 2);
  // File names are matched with their letter case, so a lowercase name is unknown.
  EXPECT_FALSE(LanguageCodeForFile("english.ini").has_value());
}

TEST(LanguageChoiceTest, LocaleNameGivesLangId) {
  // The encoding after the dot and any @ modifier are ignored, and de_BE gives the same 0x0407 as
  // plain de. Letter case and a hyphen do not stop a match. C, POSIX, the empty name and an
  // unknown language all give 0x0409.
  const std::pair<std::string_view, LangId> cases[] = {
      {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07},       {"de_BE.UTF-8@euro", 0x0407},
      {"de", 0x0407},          {"zh_CN.UTF-8", 0x0804}, {"zh_TW.UTF-8", 0x0404},
      {"zh_HK", 0x0C04},       {"ja_JP.eucJP", 0x0411}, {"fr_CA.UTF-8", 0x0C0C},
      {"fr_XX", 0x040C},  // an unlisted territory falls back to the language
      {"es_PE.UTF-8", 0x280A}, {"es_AR", 0x2C0A},       {"it_CH", 0x0810},
      {"DE-de", 0x0407},       {"en_GB.UTF-8", 0x0809}, {"C", 0x0409},
      {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},     {"", 0x0409},
      {"xx_YY", 0x0409},
  };
  for (const auto& [locale, id] : cases) EXPECT_EQ(LangIdForLocale(locale), id) << locale;
}

TEST(LayoutFilesTest, ChineseAndDarkVariants) {
  for (LanguageCode code :
       {kLangEnglish, kLangJapanese, kLangGerman, kLangFrench, kLangSpanish, kLangItalian}) {
    // Only the Chinese code has its own main and device item layouts; every other code shares the
    // same ones.
    EXPECT_EQ(MainLayoutFile(code), "main_device.xml") << code;
    EXPECT_EQ(DeviceItemLayoutFile(code), "DeviceItem_en.xml") << code;
  }
  EXPECT_EQ(MainLayoutFile(kLangChinese), "main_device_zh.xml");
  EXPECT_EQ(DeviceItemLayoutFile(kLangChinese), "DeviceItem.xml");
  EXPECT_EQ(PopupLayoutFile(), "popdailog_en.xml");
  // Fingerprint rows and the menu take their dark layout for 1 only; 2 and 0 both give the normal
  // one.
  EXPECT_EQ(FingerprintRowLayoutFile(1), "listitem_black.xml");
  EXPECT_EQ(FingerprintRowLayoutFile(2), "listitem.xml");
  EXPECT_EQ(MenuLayoutFile(1), "menu_Black.xml");
  EXPECT_EQ(MenuLayoutFile(0), "menu.xml");
}

class LanguageEnvironmentTest : public ::testing::Test {
 protected:
  // ORLUSSD_LANG is cleared too, since it overrides all the others.
  static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG",
                                               "ORLUSSD_LANG"};
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
  }
  // Clearing again leaves none of these set for the tests that follow.
  void TearDown() override { SetUp(); }
};

// The environment as a user's session has it; null leaves a variable unset.
struct EnvironmentCase {
  const char* language;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  LanguageCode code;
};

TEST_F(LanguageEnvironmentTest, LanguageListThenLocaleVariables) {
  // es_PE gives 0x280A and zh_TW gives 0x0404, and both are English in the LANGID table. Those
  // lists therefore end in English even though a later entry is known: only the first non-empty
  // entry of LANGUAGE is looked at.
  const EnvironmentCase cases[] = {
      {nullptr, nullptr, nullptr, nullptr, kLangEnglish},
      {nullptr, nullptr, nullptr, "fr_FR.UTF-8", kLangFrench},
      {nullptr, nullptr, "ja_JP.UTF-8", "fr_FR.UTF-8", kLangJapanese},
      {nullptr, "", "ja_JP.UTF-8", "fr_FR.UTF-8", kLangJapanese},  // empty is not set
      {nullptr, "zh_CN.UTF-8", "ja_JP.UTF-8", "fr_FR.UTF-8", kLangChinese},
      // LANGUAGE goes before every locale variable; its first entry counts.
      {"de_DE:fr_FR", "zh_CN.UTF-8", nullptr, "fr_FR.UTF-8", kLangGerman},
      {"it", nullptr, nullptr, "en_US.UTF-8", kLangItalian},
      {"es_AR:de", nullptr, nullptr, nullptr, kLangSpanish},
      {"es_PE:de", nullptr, nullptr, nullptr, kLangEnglish},  // Peru is not in the table
      {"zh_TW:zh_CN", nullptr, nullptr, nullptr, kLangEnglish},
      {"::ja_JP:de", nullptr, nullptr, "fr_FR.UTF-8", kLangJapanese},  // empty entries skipped
      {"", nullptr, nullptr, "de_AT.UTF-8", kLangGerman},
      {":::", "it_IT.UTF-8", nullptr, nullptr, kLangItalian},
  };
  for (const auto& c : cases) {
    // Cases set different variables, so each starts from an empty environment.
    SetUp();
    const std::pair<const char*, const char*> values[] = {{"LANGUAGE", c.language},
                                                          {"LC_ALL", c.lcAll},
                                                          {"LC_MESSAGES", c.lcMessages},
                                                          {"LANG", c.lang}};
    for (const auto& [name, value] : values) {
      if (value) setenv(name, value, 1);
    }
    EXPECT_EQ(GetUiLanguageCode(), c.code)
        << "LANGUAGE=" << (c.language ? c.language : "(unset)")
        << " LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
        << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "(unset)")
        << " LANG=" << (c.lang ? c.lang : "(unset)");
  }

  // After the loop, LC_ALL still holds it_IT.UTF-8 from the last case. LANGUAGE comes first,
  // though, so its first entry, ja, picks Japan.ini.
  setenv("LANGUAGE", "ja:de", 1);
  ChooseLanguageFile();
  EXPECT_EQ(LanguageFile(), "Japan.ini");
}

TEST_F(LanguageEnvironmentTest, OverrideNamesTheFile) {
  setenv("LANGUAGE", "fr_FR", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  // The override beats both LANGUAGE and LANG.
  setenv("ORLUSSD_LANG", "Italy.ini", 1);
  EXPECT_EQ(GetUiLanguageCode(), kLangItalian);
  ChooseLanguageFile();
  EXPECT_EQ(LanguageFile(), "Italy.ini");

  // A file of one's own is used as given and counts as English for layouts.
  setenv("ORLUSSD_LANG", "/tmp/Test.ini", 1);
  // An unknown name counts as English for the code, yet the file name is kept exactly as given,
  // path included.
  EXPECT_EQ(GetUiLanguageCode(), kLangEnglish);
  ChooseLanguageFile();
  EXPECT_EQ(LanguageFile(), "/tmp/Test.ini");
}

}  // namespace
}  // namespace presentation
