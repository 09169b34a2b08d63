// The settings menu in the real client: the about, warranty and version
// pages and back; the dark mode, kept across a close and a new start.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "client/testing/client_program_fixture.h"

namespace popups::testing {
namespace {

class MenuEndToEndTest : public shell::testing::ClientProgramTest {
 protected:
  void Choose(const std::string& entry) {
    ClickOn("aboutbtn");
    ClickOn(entry);
  }
};

TEST_F(MenuEndToEndTest, InformationPagesOpenFromTheMenuAndLeadBack) {
  sim().Attach("--letter E");
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  const struct {
    const char* entry;
    int page;
    const char* back;
  } pages[] = {{"Menu_Test1", PAGE_ABOUT, "aboutback_Setting_btn"},
               {"Menu_Test2", PAGE_WARRANTY, "warrantyback_Setting_btn"},
               {"Menu_Test3", PAGE_VERSION, "back_Setting_btn"}};
  for (const auto& p : pages) {
    Choose(p.entry);
    ASSERT_TRUE(WaitForPage(p.page)) << p.entry;
    ClickOn(p.back);
    ASSERT_TRUE(WaitForPage(PAGE_HOME)) << p.back;
  }
}

TEST_F(MenuEndToEndTest, TheDarkModeIsKeptWhenTheClientStartsAgain) {
  sim().Attach("--letter E");
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  // The dump can come a moment before the picture.
  ASSERT_TRUE(drivesim::testing::DriveSim::WaitUntil([&] { return Brightness() > 128; }));

  Choose("Menu_Test4");
  ASSERT_TRUE(drivesim::testing::DriveSim::WaitUntil([&] { return Brightness() < 128; }));
  ClickOn("closebtn");
  ExpectCleanExit(WaitForExit());
  EXPECT_NE(shell::testing::ReadAll(languageDir() + "/ModeConfig.ini").find("mode=1"),
            std::string::npos);

  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_TRUE(drivesim::testing::DriveSim::WaitUntil([&] { return Brightness() < 128; }));
}

}  // namespace
}  // namespace popups::testing
