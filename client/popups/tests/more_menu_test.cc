// The settings menu and the about, warranty and version pages on the real
// window: entries, dots, the mode switch, the version texts, the links and
// the clipboard.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/testing/main_window_fixture.h"
#include "client/update/update_check.h"
#include "client/update/testing/fake_update_service.h"
#include "platform/testing/eventually.h"
#include "toolkit/clipboard.h"
#include "toolkit/menu.h"

namespace popups {
namespace {

namespace fs = std::filesystem;
using update::testing::FakeUpdateService;

class MoreMenuTest : public shell::testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The scratch files sit next to the fixture's language directory.
    const fs::path root = fs::path(languageDir()).parent_path();
    // A desktop link handler that notes what it was asked to open.
    opened_ = root / "opened.txt";
    fs::create_directory(root / "bin");
    const fs::path opener = root / "bin" / "xdg-open";
    // The script appends its first argument as one line, so each line of opened.txt records one
    // launch.
    std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << opened_.string() << "'\n";
    // owner_all makes the script executable, which the process start needs.
    fs::permissions(opener, fs::perms::owner_all);
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    // Prepending the directory makes this script win over any real xdg-open.
    setenv("PATH", ((root / "bin").string() + ":" + oldPath_).c_str(), 1);

    configFile_ = root / "ORLUSSD.ini";
    const update::UpdateConfig config = service_.Config();
    // The update settings come from the fake service. The website ends in "/" so the about page's
    // trimming is exercised.
    std::ofstream(configFile_) << "[Update]\nHost=" << config.host << "\nPort=" << config.port
                               << "\nCaFile=" << config.caFile
                               << "\n[Links]\nWebsite=https://www.example.org/\nWarranty="
                                  "https://www.example.org/warranty\nSupport="
                               << kSupport << "\n";
    setenv("ORLUSSD_CONFIG", configFile_.c_str(), 1);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    // PATH and the configuration variable are restored so later tests run against the real
    // environment.
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("ORLUSSD_CONFIG");
  }

  // Opens the menu from the title bar's button; the menu is then on top.
  ui::CMenuWnd* OpenMenu() {
    // RunPending lets the click's menu be built before menuWnd is read.
    EXPECT_TRUE(ui().Click(u"aboutbtn"));
    ui().RunPending();
    return peer().menuWnd();
  }
  ui::CMenuElementUI* Entry(const char16_t* name) {
    // This assumes a menu is open, because menuWnd is used without a check.
    ui::CControlUI* control = peer().menuWnd()->FindControl(name);
    return ui::ControlCast<ui::CMenuElementUI>(control);
  }
  void Choose(const char16_t* name) {
    peer().menuWnd()->Choose(Entry(name));
    ui().RunPending();
  }
  // A missing file reads as no lines, meaning nothing was opened.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(opened_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The address holds a colon, so the test of the copy that keeps only the text after the first
  // colon has something to cut.
  static constexpr char kSupport[] = "Customer support: help.desk.with.a.long.name@example.org";
  FakeUpdateService service_;
  fs::path opened_;
  fs::path configFile_;
  std::string oldPath_;
};

TEST_F(MoreMenuTest, EntriesAndDotsFollowTheOfferAndTheWarrantyVisit) {
  // The offer 010200 is newer than the installed 1.1.0; the version page test pairs it with
  // "1.2.0".
  service_.SetOffer("010200");
  Open();
  ASSERT_EQ(update::CheckUpdateForWindow(window().GetHWND()), 1);

  ASSERT_NE(OpenMenu(), nullptr);
  EXPECT_EQ(Entry(u"Menu_Test1")->GetText(), CMainWnd::Text("More_AboutUs"));
  EXPECT_EQ(Entry(u"Menu_Test2")->GetText(), CMainWnd::Text("More_Warranty"));
  EXPECT_EQ(Entry(u"Menu_Test3")->GetText(), CMainWnd::Text("More_Version"));
  EXPECT_EQ(Entry(u"Menu_Test4")->GetText(), CMainWnd::Text("More_DarkMode"));
  // The warranty dot shows on a first opening, before the warranty page has been visited.
  EXPECT_TRUE(Entry(u"Menu_Test2")->GetChecked());
  EXPECT_TRUE(Entry(u"Menu_Test3")->GetChecked());

  Choose(u"Menu_Test2");
  EXPECT_EQ(window().CurrentPage(), PAGE_WARRANTY);
  // The check is run on two openings, so the warranty dot is seen to stay off and not just to drop
  // once.
  for (int i = 0; i < 2; ++i) {
    OpenMenu();
    EXPECT_FALSE(Entry(u"Menu_Test2")->GetChecked());
    Choose(u"Menu_Test1");
  }
  EXPECT_EQ(window().CurrentPage(), PAGE_ABOUT);

  // No newer release: the version dot goes off.
  service_.SetOffer("010100");
  ASSERT_EQ(update::CheckUpdateForWindow(window().GetHWND()), 1);
  OpenMenu();
  EXPECT_FALSE(Entry(u"Menu_Test3")->GetChecked());
  Choose(u"Menu_Test3");
  EXPECT_EQ(window().CurrentPage(), PAGE_VERSION);
}

TEST_F(MoreMenuTest, TheVersionPageNamesANewerReleaseOrSaysItIsUpToDate) {
  Open();
  struct Case {
    const char* versionOut;
    std::u16string text;
  };
  std::u16string found = CMainWnd::Text("Version_FoundNewVersion").str();
  // The expected text is the language text with its "%s" replaced by the offered version.
  found.replace(found.find(u"%s"), 2, u"1.2.0");
  const Case cases[] = {
      {"010200", found},
      {"010100", CMainWnd::Text("Version_UpToDate").str()},
  };
  for (const Case& c : cases) {
    service_.SetOffer(c.versionOut);
    ASSERT_EQ(update::CheckUpdateForWindow(window().GetHWND()), 1);
    OpenMenu();
    Choose(u"Menu_Test3");
    ASSERT_EQ(window().CurrentPage(), PAGE_VERSION);
    EXPECT_EQ(ui().Text(u"Version_text").str(), c.text) << c.versionOut;
    // In both cases the installed version is still named on the page.
    EXPECT_NE(ui().Text(u"Version").str().find(u" 1.1.0"), std::u16string::npos);
  }
}

TEST_F(MoreMenuTest, TheModeSwitchRedrawsTheCurrentPage) {
  Open();
  OpenMenu();
  Choose(u"Menu_Test3");
  ASSERT_EQ(window().CurrentPage(), PAGE_VERSION);
  const std::uint8_t before = peer().darkMode();
  // The trace is cleared so that PagesShown holds only what the mode switch redraws.
  ClearTrace();
  OpenMenu();
  Choose(u"Menu_Test4");
  EXPECT_NE(peer().darkMode(), before);
  EXPECT_EQ(window().CurrentPage(), PAGE_VERSION);
  // The switch shows the current page exactly once and does not pass through any other page.
  EXPECT_EQ(PagesShown(), std::vector<int>{PAGE_VERSION});
  OpenMenu();
  EXPECT_EQ(Entry(u"Menu_Test4")->GetText(), peer().darkMode() ? CMainWnd::Text("More_NormalMode")
                                                               : CMainWnd::Text("More_DarkMode"));
  Choose(u"Menu_Test4");
  EXPECT_EQ(peer().darkMode(), before);
}

TEST_F(MoreMenuTest, TheAboutPageShowsAndCopiesTheWholeSupportAddress) {
  Open();
  OpenMenu();
  Choose(u"Menu_Test1");
  ASSERT_EQ(window().CurrentPage(), PAGE_ABOUT);
  EXPECT_EQ(ui().Text(u"Websit_text").ToUtf8(), "www.example.org");
  EXPECT_EQ(ui().Text(u"Message_US").ToUtf8(), kSupport);

  // The clipboard is emptied first, so the next check shows that the click really copied.
  toolkit::SetClipboardText("");
  ASSERT_TRUE(ui().Click(u"Message_btn_CA"));
  EXPECT_EQ(toolkit::GetClipboardText(), kSupport);
  // The hidden button copies what follows the first colon.
  window().OpenInformationLink(u"Message_btn_US");
  EXPECT_EQ(toolkit::GetClipboardText(), " help.desk.with.a.long.name@example.org");
}

TEST_F(MoreMenuTest, WebAndWarrantyPagesOpenWithTheDesktopHandler) {
  Open();
  ASSERT_TRUE(ui().Click(u"aboutbtn"));
  Choose(u"Menu_Test1");
  ASSERT_TRUE(ui().Click(u"Websit_btn"));
  // The handler runs as a separate process, so the test waits for its line.
  ASSERT_TRUE(platform::test_support::Eventually([&] { return Opened().size() == 1; }));

  // No registration page in French, Spanish and Italian.
  for (const char* language : {"France.ini", "Spain.ini", "Italy.ini"}) {
    // Each of these three languages refuses the registration link, so no line is added.
    UseLanguage(language);
    window().OpenInformationLink(u"Register_btn");
  }
  UseLanguage("English.ini");
  window().OpenInformationLink(u"Register_btn");
  // A link of a text control; addresses of other kinds are not handed on.
  window().OpenInformationLink(u"mailto:help@example.org");
  // Neither address is a web or mail address, so neither reaches the handler.
  window().OpenInformationLink(u"file:///etc/passwd");
  window().OpenInformationLink(u"--help");
  ASSERT_TRUE(platform::test_support::Eventually([&] { return Opened().size() >= 3; }));
  std::vector<std::string> opened = Opened();
  // The sort starts after the website line because the registration and mail launches can finish
  // in either order.
  std::sort(opened.begin() + 1, opened.end());
  // Exactly three lines are expected, which shows that the refused languages and addresses started
  // nothing.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.example.org/",
                                              "https://www.example.org/warranty",
                                              "mailto:help@example.org"}));
}

TEST_F(MoreMenuTest, TheBackButtonsLeadToThePageOfTheDrivesState) {
  // A drive with a password opens on the unlock page, so each back button must lead there and not
  // to the home page.
  sim().Attach("--password abcd1234 --letter E");
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  struct Case {
    const char16_t* entry;
    const char16_t* back;
  };
  for (const Case& c : {Case{u"Menu_Test1", u"aboutback_Setting_btn"},
                        Case{u"Menu_Test2", u"warrantyback_Setting_btn"},
                        Case{u"Menu_Test3", u"back_Setting_btn"}}) {
    OpenMenu();
    Choose(c.entry);
    ASSERT_TRUE(ui().Click(c.back));
    EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  }
}

}  // namespace
}  // namespace popups
