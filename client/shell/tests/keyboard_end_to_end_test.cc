// The real client with the keyboard alone (no mouse event at all): the menu,
// the settings, a password set with a hint and the unlock; and the focus
// ring as the screen shows it in the light and the dark mode.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <string>

#include "client/testing/client_program_fixture.h"

namespace shell::testing {
namespace {

using drivesim::testing::DriveSim;

class KeyboardEndToEndTest : public ClientProgramTest {
 protected:
  bool Press(const std::string& control, const std::string& key = "Return") {
    if (!TabTo(control)) return false;
    Key(key);
    return true;
  }
  bool TopWindowIs(const std::string& windowClass) {
    return DriveSim::WaitUntil([&] {
      return ReadAll(dump()).find("\"window\" : \"" + windowClass + "\"") != std::string::npos;
    });
  }
  // The screen around a control, three pixels wider on every side (where the ring goes).
  toolkit::testing::Image Around(const std::string& name) {
    const auto control =
        WaitForControl(name, [](const Json::Value& c) { return c["visible"].asBool(); });
    if (!control) return {};
    const Json::Value& r = (*control)["rect"];
    toolkit::testing::ServerView view(display());
    return view.CaptureScreen(
        {r[0].asInt() - 3, r[1].asInt() - 3, r[2].asInt() + 3, r[3].asInt() + 3});
  }
};

TEST_F(KeyboardEndToEndTest, MenuSettingsSetPasswordWithAHintAndUnlockWithoutTheMouse) {
  const int id = sim().Attach("--letter E --no-sensor");
  ASSERT_EQ(sim().Run("reenumerate-delay 300").exit_code, 0);
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));

  // The menu opens from its button; Down reaches the second entry.
  ASSERT_TRUE(Press("aboutbtn"));
  ASSERT_TRUE(TopWindowIs("MenuWnd"));
  Key("Down");
  Key("Return");
  ASSERT_TRUE(WaitForPage(PAGE_WARRANTY));
  ASSERT_TRUE(Press("warrantyback_Setting_btn", "space"));
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  // Escape closes the menu without a choice.
  ASSERT_TRUE(Press("aboutbtn"));
  ASSERT_TRUE(TopWindowIs("MenuWnd"));
  Key("Escape");
  ASSERT_TRUE(TopWindowIs("ORLUSSD"));
  EXPECT_TRUE(WaitForPage(PAGE_HOME));

  // Settings, then the password with a hint: Tab runs through the page's edits.
  ASSERT_TRUE(Press("Btn_Encrypt"));
  ASSERT_TRUE(WaitForPage(PAGE_SECURITY_OFF));
  ASSERT_TRUE(Press("Btn_manage_setPwd"));
  ASSERT_TRUE(WaitForPage(PAGE_SET_PWD));
  ASSERT_TRUE(TabTo("add_first_edit"));
  Type("n3w-pass");
  Key("Tab");
  Type("n3w-pass");
  Key("Tab");
  Type("the usual");
  Key("Return");
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "the usual");

  // The unlock, and the settings of the now protected drive.
  ASSERT_TRUE(TabTo("login_edit"));
  Type("n3w-pass");
  Key("Return");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  ASSERT_TRUE(Press("Btn_Encrypt"));
  ASSERT_TRUE(WaitForPage(PAGE_SECURITY_ON));
  EXPECT_TRUE(sim().Drive(id)["password_set"].asBool());
}

// Pixels that differ by more than a little in any channel.
int Changed(const toolkit::testing::Image& a, const toolkit::testing::Image& b) {
  int changed = 0;
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                   static_cast<int>((b.pixels[i] >> shift) & 0xFF)) > 40) {
        ++changed;
        break;
      }
    }
  }
  return changed;
}

TEST_F(KeyboardEndToEndTest, TheFocusRingShowsInTheLightAndTheDarkMode) {
  sim().Attach("--letter E --no-sensor");
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  for (const char* mode : {"light", "dark"}) {
    SCOPED_TRACE(mode);
    // The ring is elsewhere (on the menu button) while the picture without it is taken.
    ASSERT_TRUE(TabTo("aboutbtn"));
    const toolkit::testing::Image before = Around("Btn_Encrypt");
    ASSERT_TRUE(TabTo("Btn_Encrypt"));
    toolkit::testing::Image after;
    // The dump can come a moment before the picture.
    EXPECT_TRUE(DriveSim::WaitUntil([&] {
      after = Around("Btn_Encrypt");
      // At least the ring's four sides, two pixels wide.
      return Changed(before, after) > 2 * (after.width + after.height);
    })) << Changed(before, after);
    if (std::string(mode) == "dark") break;
    // The dark mode: the menu's last entry.
    ASSERT_TRUE(Press("aboutbtn"));
    ASSERT_TRUE(TopWindowIs("MenuWnd"));
    Key("Up");
    Key("Return");
    ASSERT_TRUE(TopWindowIs("ORLUSSD"));
    ASSERT_TRUE(DriveSim::WaitUntil([&] { return Brightness() < 128; }));
  }
}

}  // namespace
}  // namespace shell::testing
