// The objects a screen reader gets for a window, read in-process (no bus):
// roles, names, states, the shown children only, and a password that never
// shows its characters.
#include "toolkit/accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_window.h"
#include "toolkit/accessible_object.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/testing/ui_driver.h"

namespace {

using toolkit::testing::InstallSkin;
using toolkit::testing::TestWindow;
using toolkit::testing::ToBytes;
namespace a11y = toolkit::accessibility;

const char* kPage = R"(<Window size="400,300">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="closebtn" width="40"/>
      <Button name="help" width="40" tooltip="How it works"/>
      <Label name="error" width="200" visible="false"/>
    </HorizontalLayout>
    <TabLayout name="tabs">
      <VerticalLayout name="page0">
        <Edit name="secret" height="30" password="true" prompttext="Password"/>
        <CheckBox name="show" height="30"/>
        <Button name="go" height="30" text="Unlock" enabled="false"/>
      </VerticalLayout>
      <VerticalLayout name="page1"><Progress name="bar" height="10" value="40"/></VerticalLayout>
    </TabLayout>
  </VerticalLayout></Window>)";

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSkin({{"page.xml", ToBytes(kPage)}});
    a11y::SetNameSource([](const ui::CControlUI& c) -> ui::CDuiString {
      return c.GetName() == u"closebtn" ? u"Close" : u"";
    });
    ASSERT_NE(window_.Create(0, u"Drive", 0, 0), 0u);
    window_.ShowWindow();
  }
  void TearDown() override { a11y::SetNameSource(nullptr); }
  AtkObject* Of(const char16_t* name) { return a11y::ForControl(driver_.Find(name)); }
  std::vector<std::string> ChildIds(AtkObject* object) {
    std::vector<std::string> ids;
    for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(object, i);
      ids.push_back(child ? a11y::NameOf(child) : "?");
      if (child) g_object_unref(child);
    }
    return ids;
  }
  bool Has(AtkObject* object, AtkStateType state) {
    AtkStateSet* set = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(set, state);
    g_object_unref(set);
    return has;
  }

  toolkit::testing::UiDriver driver_;
  TestWindow window_{u"page.xml"};
};

TEST_F(AccessibilityTest, RolesAndNamesFollowTheControls) {
  const struct {
    const char16_t* control;
    AtkRole role;
    const char* name;
  } cases[] = {
      {u"closebtn", ATK_ROLE_PUSH_BUTTON, "Close"},     // icon only: the program's name
      {u"help", ATK_ROLE_PUSH_BUTTON, "How it works"},  // else its tooltip
      {u"secret", ATK_ROLE_PASSWORD_TEXT, "Password"},  // an edit: its placeholder
      {u"show", ATK_ROLE_CHECK_BOX, ""},
      {u"go", ATK_ROLE_PUSH_BUTTON, "Unlock"},
      {u"bar", ATK_ROLE_PROGRESS_BAR, ""},
      {u"page0", ATK_ROLE_PANEL, ""},
  };
  for (const auto& c : cases) {
    AtkObject* object = Of(c.control);
    EXPECT_EQ(atk_object_get_role(object), c.role) << a11y::NameOf(object);
    EXPECT_STREQ(a11y::NameOf(object), c.name);
  }
  AtkObject* frame = a11y::ForWindow(&window_);
  EXPECT_EQ(atk_object_get_role(frame), ATK_ROLE_FRAME);
  EXPECT_STREQ(a11y::NameOf(frame), "Drive");
  EXPECT_EQ(atk_object_get_parent(Of(u"root")), frame);
  EXPECT_EQ(atk_object_get_parent(frame), a11y::Root());
}

TEST_F(AccessibilityTest, StatesAndTheShownChildren) {
  AtkObject* go = Of(u"go");
  EXPECT_TRUE(Has(go, ATK_STATE_SHOWING));
  EXPECT_FALSE(Has(go, ATK_STATE_SENSITIVE));
  driver_.Find(u"go")->SetEnabled(true);
  EXPECT_TRUE(Has(go, ATK_STATE_SENSITIVE));
  EXPECT_TRUE(Has(go, ATK_STATE_FOCUSABLE));
  driver_.Click(u"show");
  EXPECT_TRUE(Has(Of(u"show"), ATK_STATE_CHECKED));
  driver_.Click(u"secret");
  EXPECT_TRUE(Has(Of(u"secret"), ATK_STATE_FOCUSED));
  EXPECT_TRUE(Has(Of(u"secret"), ATK_STATE_EDITABLE));
  // The hidden error line and the page not selected are left out.
  AtkObject* row = atk_object_get_parent(Of(u"closebtn"));
  EXPECT_EQ(atk_object_get_n_accessible_children(row), 2);
  EXPECT_EQ(atk_object_get_n_accessible_children(Of(u"tabs")), 1);
  static_cast<ui::CTabLayoutUI*>(driver_.Find(u"tabs"))->SelectItem(1);
  AtkObject* shown = atk_object_ref_accessible_child(Of(u"tabs"), 0);
  EXPECT_EQ(shown, Of(u"page1"));
  g_object_unref(shown);
  EXPECT_FALSE(Has(go, ATK_STATE_SHOWING));
  driver_.Find(u"error")->SetVisible(true);
  EXPECT_EQ(atk_object_get_n_accessible_children(row), 3);
}

TEST_F(AccessibilityTest, APasswordGivesItsLengthButNeverItsCharacters) {
  AtkObject* secret = Of(u"secret");
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(secret), "hunter2", -1, nullptr);
  EXPECT_EQ(driver_.Text(u"secret"), u"hunter2");  // typed the way typing goes
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(secret)), 7);
  gchar* text = atk_text_get_text(ATK_TEXT(secret), 0, -1);
  EXPECT_EQ(std::string(text).find("hunter"), std::string::npos);
  g_free(text);
  EXPECT_STREQ(a11y::NameOf(secret), "Password");
  // Shown in clear (the show-password box), the text is readable.
  static_cast<ui::CEditUI*>(driver_.Find(u"secret"))->SetPasswordMode(false);
  EXPECT_EQ(atk_object_get_role(secret), ATK_ROLE_TEXT);
  text = atk_text_get_text(ATK_TEXT(secret), 0, 4);
  EXPECT_STREQ(text, "hunt");
  g_free(text);
}

TEST_F(AccessibilityTest, AControlThatGoesLeavesADefunctObject) {
  AtkObject* bar = Of(u"bar");
  g_object_ref(bar);
  static_cast<ui::CContainerUI*>(driver_.Find(u"page1"))->RemoveAll();
  EXPECT_TRUE(Has(bar, ATK_STATE_DEFUNCT));
  EXPECT_EQ(atk_object_get_n_accessible_children(bar), 0);
  g_object_unref(bar);
}

}  // namespace
