// The window by keyboard: Tab in reading order, the focus ring, keys that
// press buttons, and the menu's arrow keys.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_window.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/testing/ui_driver.h"

namespace {

using toolkit::testing::InstallSkin;
using toolkit::testing::TestWindow;
using toolkit::testing::ToBytes;

// The tree lists the controls out of reading order: the floating title
// buttons come last, the right-hand button of a row before the left one.
const char* kPage = R"(<Window size="400,300">
  <VerticalLayout name="root" bkcolor="#FF121212">
    <Control height="40"/>
    <HorizontalLayout height="40">
      <Control/>
      <Edit name="edit" width="120"/>
      <CheckBox name="show" width="40"/>
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Button name="right" float="true" pos="220,0,320,40" text="Right"/>
      <Button name="left" width="100" text="Left"/>
      <Button name="off" width="100" text="Off" enabled="false"/>
      <Button name="hidden" width="100" text="Hidden" visible="false"/>
    </HorizontalLayout>
    <TabLayout name="tabs" height="40">
      <HorizontalLayout><Button name="page0" width="100" text="Page 0"/></HorizontalLayout>
      <HorizontalLayout><Button name="page1" width="100" text="Page 1"/></HorizontalLayout>
    </TabLayout>
    <Container/>
    <Button name="title" float="true" pos="360,0,400,40" text="X"/>
  </VerticalLayout></Window>)";

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSkin({
        {"page.xml", ToBytes(kPage)},
        {"menu.xml", ToBytes(R"(<Window><Menu name="menu" width="160">
            <MenuElement name="first" text="About" height="30"/>
            <MenuElement name="second" text="Warranty" height="30"/>
            <MenuElement name="third" text="Version" height="30"/>
            </Menu></Window>)")},
    });
    ASSERT_NE(window_.Create(0, u"page", 0, 0), 0u);
    window_.ShowWindow();
  }
  std::vector<std::string> FocusWalk(int steps, unsigned modifiers) {
    std::vector<std::string> names;
    for (int i = 0; i < steps; ++i) {
      driver_.Key(platform::VK_TAB, modifiers);
      names.push_back(driver_.Focus() ? driver_.Focus()->GetName().ToUtf8() : "");
    }
    return names;
  }

  toolkit::testing::UiDriver driver_;
  TestWindow window_{u"page.xml"};
};

TEST_F(KeyboardTest, TabVisitsTheShownEnabledControlsInReadingOrderBothWays) {
  const std::vector<std::string> forward = {"title", "edit",  "show", "left",
                                            "right", "page0", "title"};
  EXPECT_EQ(FocusWalk(7, 0), forward);
  const std::vector<std::string> backward = {"page0", "right", "left", "show", "edit", "title"};
  EXPECT_EQ(FocusWalk(6, ui::kModShift), backward);
  // The other page of the tab layout takes over its place in the order.
  static_cast<ui::CTabLayoutUI*>(driver_.Find(u"tabs"))->SelectItem(1);
  driver_.Find(u"right")->SetFocus();
  EXPECT_EQ(FocusWalk(1, 0), std::vector<std::string>{"page1"});
}

// Pixels of the window's image that differ between two drawings.
int ChangedPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int changed = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) changed += a[i] != b[i];
  return changed;
}

std::vector<std::uint32_t> Pixels(ui::CPaintManagerUI& pm) {
  cairo_surface_t* surface = pm.Render();
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
  const int height = cairo_image_surface_get_height(surface);
  return {data, data + static_cast<std::ptrdiff_t>(stride) * height};
}

TEST_F(KeyboardTest, TheFocusRingShowsAfterTabAndGoesWithTheMouse) {
  ui::CPaintManagerUI& pm = *window_.GetPaintManager();
  driver_.Click(u"left");  // focused by the mouse: no ring
  const std::vector<std::uint32_t> clicked = Pixels(pm);
  EXPECT_FALSE(pm.IsFocusRingShown());
  driver_.Key(platform::VK_TAB, ui::kModShift);
  driver_.Key(platform::VK_TAB);  // back on "left", now by the keyboard
  ASSERT_EQ(driver_.Focus(), driver_.Find(u"left"));
  const std::vector<std::uint32_t> ring = Pixels(pm);
  EXPECT_TRUE(pm.IsFocusRingShown());
  // A ring around the button, and nothing changed far from it.
  EXPECT_GT(ChangedPixels(clicked, ring), 2 * (100 + 40));
  const ui::RECT pos = driver_.Find(u"left")->GetPos();
  const int stride = static_cast<int>(ring.size()) / 300;
  EXPECT_EQ(ring[static_cast<std::size_t>(290 * stride + 390)],
            clicked[static_cast<std::size_t>(290 * stride + 390)]);
  EXPECT_NE(ring[static_cast<std::size_t>((pos.top - 2) * stride + pos.left + 20)],
            clicked[static_cast<std::size_t>((pos.top - 2) * stride + pos.left + 20)]);
  driver_.Click(u"left");
  EXPECT_FALSE(pm.IsFocusRingShown());
  EXPECT_EQ(ChangedPixels(clicked, Pixels(pm)), 0);
}

TEST_F(KeyboardTest, EnterAndSpacePressTheFocusedButtonAtItsPlace) {
  std::vector<ui::POINT> points;
  window_.onNotify = [&](ui::TNotifyUI& msg) {
    if (msg.sType == ui::kNotifyClick) points.push_back(msg.ptMouse);
  };
  driver_.Find(u"right")->SetFocus();
  driver_.Key(platform::VK_RETURN);
  driver_.Key(ui::VK_SPACE);
  ASSERT_EQ(points.size(), 2u);
  // A menu opened by the key opens at the button, not where the mouse last was.
  EXPECT_EQ(points[0].x, 270);
  EXPECT_EQ(points[0].y, 100);
  driver_.Find(u"show")->SetFocus();
  driver_.Key(ui::VK_SPACE);
  EXPECT_TRUE(static_cast<ui::CCheckBoxUI*>(driver_.Find(u"show"))->GetCheck());
}

TEST_F(KeyboardTest, TheMenuOpensOnItsFirstEntryAndTheArrowsChoose) {
  std::vector<std::u16string> chosen;
  window_.onMessage = [&](ui::UINT msg, ui::WPARAM w, ui::LPARAM) {
    if (msg != ui::WM_MENUCLICK) return false;
    if (auto cmd = ui::CMenuWnd::TakeMenuCmd(w)) chosen.push_back(cmd->szName);
    return true;
  };
  auto open = [&] {
    return ui::CMenuWnd::CreateMenu(nullptr, u"menu.xml", {100, 100}, window_.GetPaintManager());
  };
  ui::CMenuWnd* menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(driver_.Focus(), menu->FindControl(u"first"));
  driver_.Key(ui::VK_UP);  // wraps to the last entry
  EXPECT_EQ(driver_.Focus(), menu->FindControl(u"third"));
  EXPECT_TRUE(menu->GetPaintManager()->IsFocusRingShown());
  driver_.Key(ui::VK_DOWN);
  driver_.Key(ui::VK_DOWN);
  EXPECT_EQ(driver_.Focus(), menu->FindControl(u"second"));
  driver_.Key(platform::VK_RETURN);
  driver_.RunPending();
  EXPECT_EQ(chosen, std::vector<std::u16string>{u"second"});
  EXPECT_FALSE(ui::CMenuWnd::IsOpen(menu));
  // Escape closes the next one without a choice.
  menu = open();
  driver_.Key(platform::VK_ESCAPE);
  driver_.RunPending();
  EXPECT_FALSE(ui::CMenuWnd::IsOpen(menu));
  EXPECT_EQ(chosen.size(), 1u);
}

}  // namespace
