// The objects a screen reader gets for a window, read in-process (no bus):
// roles, names, states, the shown children only, and a password that never
// shows its characters.
#include "toolkit/accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "freed_memory_watch.h"
#include "test_window.h"
#include "toolkit/accessible_object.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/testing/ui_driver.h"

namespace {

using toolkit::testing::InstallSkin;
using toolkit::testing::TestWindow;
using toolkit::testing::ToBytes;
namespace a11y = toolkit::accessibility;

// One 400x300 window. A row holds an icon-only button, a button with a tooltip and a hidden
// assertive live label, above two tab pages. page0 holds a password edit with a placeholder, a
// checkbox and a disabled button with text. page1 holds a heading, a progress bar at 40 and a
// button.
const char* kPage = R"(<Window size="400,300">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="closebtn" width="40"/>
      <Button name="help" width="40" tooltip="How it works"/>
      <Label name="error" width="200" visible="false" live="assertive"/>
    </HorizontalLayout>
    <TabLayout name="tabs">
      <VerticalLayout name="page0">
        <Edit name="secret" height="30" password="true" prompttext="Password"/>
        <CheckBox name="show" height="30"/>
        <Button name="go" height="30" text="Unlock" enabled="false"/>
      </VerticalLayout>
      <VerticalLayout name="page1">
        <Label name="heading" height="20" text="Copying files"/>
        <Progress name="bar" height="10" value="40"/>
        <Button name="stop" height="30" text="Stop"/>
      </VerticalLayout>
    </TabLayout>
  </VerticalLayout></Window>)";

// Each test gets the skin, a name source, and a shown window that the driver finds as its top
// window.
class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSkin({{"page.xml", ToBytes(kPage)}});
    // Only closebtn gets a name from this source; the empty string for the others leaves their
    // names to tooltip, text or placeholder, as RolesAndNamesFollowTheControls checks.
    a11y::SetNameSource([](const ui::CControlUI& c) -> ui::CDuiString {
      return c.GetName() == u"closebtn" ? u"Close" : u"";
    });
    // Create returns 0 on failure, and then nothing below would have a window to search.
    ASSERT_NE(window_.Create(0, u"Drive", 0, 0), 0u);
    // Shown, so it is the top visible window that the driver sends input to and searches.
    window_.ShowWindow();
  }
  // Cleared so the lambda does not carry over into later tests.
  void TearDown() override { a11y::SetNameSource(nullptr); }
  // Looks the control up in the top window and returns its accessible object; a missing name
  // passes null to ForControl.
  AtkObject* Of(const char16_t* name) { return a11y::ForControl(driver_.Find(name)); }
  // Children in index order, with "?" for a slot that gives no object; each reference from
  // atk_object_ref_accessible_child is dropped.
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
    // The state set is a new reference and has to be released.
    AtkStateSet* set = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(set, state);
    g_object_unref(set);
    return has;
  }

  // The text events an object sends: "+0:••" for two marks inserted at 0.
  struct TextEvents {
    std::vector<std::string> seen;
    // `length` counts characters, not bytes, so a mark that takes several UTF-8 bytes still counts
    // as one.
    static void Insert(AtkObject*, gint at, gint length, gchar* text, TextEvents* self) {
      self->seen.push_back("+" + std::to_string(at) + ":" + text);
      EXPECT_EQ(g_utf8_strlen(text, -1), length);
    }
    static void Remove(AtkObject*, gint at, gint length, gchar* text, TextEvents* self) {
      self->seen.push_back("-" + std::to_string(at) + ":" + text);
      EXPECT_EQ(g_utf8_strlen(text, -1), length);
    }
    static void Caret(AtkObject*, gint at, TextEvents* self) {
      self->seen.push_back("^" + std::to_string(at));
    }
  };
  // The handlers write through &events, so `events` has to stay alive while the object can still
  // send these signals.
  void Listen(AtkObject* object, TextEvents& events, bool caret = false) {
    g_signal_connect(object, "text-insert", G_CALLBACK(TextEvents::Insert), &events);
    g_signal_connect(object, "text-remove", G_CALLBACK(TextEvents::Remove), &events);
    if (caret) g_signal_connect(object, "text-caret-moved", G_CALLBACK(TextEvents::Caret), &events);
  }
  // Scans all attributes, and the last one with that name wins; a missing one gives the empty
  // string.
  std::string Attribute(AtkObject* object, const char* name) {
    std::string value;
    AtkAttributeSet* set = atk_object_get_attributes(object);
    for (GSList* item = set; item; item = item->next) {
      auto* attribute = static_cast<AtkAttribute*>(item->data);
      if (std::string(attribute->name) == name) value = attribute->value;
    }
    atk_attribute_set_free(set);
    return value;
  }

  // Declared before window_, so the driver is built first and destroyed after the window.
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
      {u"error", ATK_ROLE_LABEL, ""},
      {u"page0", ATK_ROLE_PANEL, ""},
  };
  // Checks each control's role and name, printing the name on failure.
  for (const auto& c : cases) {
    AtkObject* object = Of(c.control);
    EXPECT_EQ(atk_object_get_role(object), c.role) << a11y::NameOf(object);
    EXPECT_STREQ(a11y::NameOf(object), c.name);
  }
  // The window's own object is a frame named by the title passed to Create; it sits between the
  // root layout and the application root.
  AtkObject* frame = a11y::ForWindow(&window_);
  EXPECT_EQ(atk_object_get_role(frame), ATK_ROLE_FRAME);
  EXPECT_STREQ(a11y::NameOf(frame), "Drive");
  EXPECT_EQ(atk_object_get_parent(Of(u"root")), frame);
  EXPECT_EQ(atk_object_get_parent(frame), a11y::Root());
}

TEST_F(AccessibilityTest, StatesAndTheShownChildren) {
  AtkObject* go = Of(u"go");
  // go starts disabled in the page, so it is showing but not sensitive until it is enabled.
  EXPECT_TRUE(Has(go, ATK_STATE_SHOWING));
  EXPECT_FALSE(Has(go, ATK_STATE_SENSITIVE));
  driver_.Find(u"go")->SetEnabled(true);
  EXPECT_TRUE(Has(go, ATK_STATE_SENSITIVE));
  EXPECT_TRUE(Has(go, ATK_STATE_FOCUSABLE));
  // A click toggles the checkbox.
  driver_.Click(u"show");
  EXPECT_TRUE(Has(Of(u"show"), ATK_STATE_CHECKED));
  // Clicking the edit gives it the focus.
  driver_.Click(u"secret");
  EXPECT_TRUE(Has(Of(u"secret"), ATK_STATE_FOCUSED));
  EXPECT_TRUE(Has(Of(u"secret"), ATK_STATE_EDITABLE));
  // The hidden error line and the page not selected are left out.
  AtkObject* row = atk_object_get_parent(Of(u"closebtn"));
  // The row holds closebtn, help and the hidden error, so 2 children are counted.
  EXPECT_EQ(atk_object_get_n_accessible_children(row), 2);
  // Only the selected page of the tab layout counts as a child.
  EXPECT_EQ(atk_object_get_n_accessible_children(Of(u"tabs")), 1);
  static_cast<ui::CTabLayoutUI*>(driver_.Find(u"tabs"))->SelectItem(1);
  AtkObject* shown = atk_object_ref_accessible_child(Of(u"tabs"), 0);
  EXPECT_EQ(shown, Of(u"page1"));
  g_object_unref(shown);
  // go sits on page0, which stopped showing.
  EXPECT_FALSE(Has(go, ATK_STATE_SHOWING));
  driver_.Find(u"error")->SetVisible(true);
  // The error line counts once it is shown.
  EXPECT_EQ(atk_object_get_n_accessible_children(row), 3);
}

TEST_F(AccessibilityTest, APasswordGivesItsLengthButNeverItsCharacters) {
  AtkObject* secret = Of(u"secret");
  // Inserted through the editable-text interface; -1 takes the whole string.
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(secret), "hunter2", -1, nullptr);
  EXPECT_EQ(driver_.Text(u"secret"), u"hunter2");  // typed the way typing goes
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(secret)), 7);
  // 0 to -1 asks for all the text, and none of the characters may appear in it.
  gchar* text = atk_text_get_text(ATK_TEXT(secret), 0, -1);
  EXPECT_EQ(std::string(text).find("hunter"), std::string::npos);
  g_free(text);
  EXPECT_STREQ(a11y::NameOf(secret), "Password");
  // Shown in clear (the show-password box), the text is readable.
  static_cast<ui::CEditUI*>(driver_.Find(u"secret"))->SetPasswordMode(false);
  // With password mode off, the role becomes plain text, and offsets 0 to 4 read the first four
  // characters.
  EXPECT_EQ(atk_object_get_role(secret), ATK_ROLE_TEXT);
  text = atk_text_get_text(ATK_TEXT(secret), 0, 4);
  EXPECT_STREQ(text, "hunt");
  g_free(text);
}

// A reader that follows typing asks for the caret and the text on every
// keystroke; none of that may leave the password in freed memory.
TEST_F(AccessibilityTest, APasswordLeavesNoCopyInFreedMemory) {
  AtkObject* secret = Of(u"secret");
  TextEvents events;
  Listen(secret, events, /*caret=*/true);
  driver_.Click(u"secret");
  // Watches freed memory for the password from before it is inserted until Hits is read at the
  // end.
  toolkit::testing::FreedMemoryWatch watch(u"correct-horse-battery");
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(secret), "correct-horse-battery", -1, nullptr);
  // The caret starts after the 21 inserted characters; one step left puts it at 20.
  driver_.Key(ui::VK_LEFT);
  EXPECT_EQ(atk_text_get_caret_offset(ATK_TEXT(secret)), 20);
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(secret)), 21);
  // `position` is in and out: it is the insert point here, and the call may move it.
  gint position = 20;
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(secret), "\xF0\x9F\x94\x91", -1, &position);
  // 0 to -1 deletes everything, and the caret ends at 0.
  atk_editable_text_delete_text(ATK_EDITABLE_TEXT(secret), 0, -1);
  EXPECT_EQ(driver_.Text(u"secret"), u"");
  EXPECT_EQ(events.seen.back(), "^0");
  EXPECT_EQ(watch.Hits(), 0);
}

TEST_F(AccessibilityTest, AControlThatGoesLeavesADefunctObject) {
  AtkObject* bar = Of(u"bar");
  // The extra reference keeps the object alive after its control is removed.
  g_object_ref(bar);
  static_cast<ui::CContainerUI*>(driver_.Find(u"page1"))->RemoveAll();
  // Once its control is removed, the object reports itself defunct and has no children.
  EXPECT_TRUE(Has(bar, ATK_STATE_DEFUNCT));
  EXPECT_EQ(atk_object_get_n_accessible_children(bar), 0);
  g_object_unref(bar);
}

TEST_F(AccessibilityTest, TypingIsEchoedAndAPasswordByItsMarksOnly) {
  AtkObject* secret = Of(u"secret");
  TextEvents events;
  Listen(secret, events, /*caret=*/true);
  driver_.Click(u"secret");
  // The two characters arrive as one insert of two marks at 0, then the caret at 2; Backspace
  // removes the mark at 1 and leaves the caret at 1; the next character is one mark at 1.
  driver_.Type(u"ab");
  driver_.Key(platform::VK_BACK);
  driver_.Type(u"\U0001F511");  // one character, two UTF-16 units
  EXPECT_EQ(events.seen, (std::vector<std::string>{"+0:\u2022\u2022", "^2", "-1:\u2022", "^1",
                                                   "+1:\u2022", "^2"}));
  // The caret moved by the keyboard, and the password cleared by the program.
  events.seen.clear();
  // Left moves the caret from 2 to 1; clearing the text removes both marks from 0 and puts the
  // caret at 0.
  driver_.Key(ui::VK_LEFT);
  static_cast<ui::CEditUI*>(driver_.Find(u"secret"))->SetText(u"");
  EXPECT_EQ(events.seen, (std::vector<std::string>{"^1", "-0:\u2022\u2022", "^0"}));
  // Shown in clear, typing is echoed as typed; switching says nothing.
  static_cast<ui::CEditUI*>(driver_.Find(u"secret"))->SetPasswordMode(false);
  events.seen.clear();
  driver_.Type(u"x");
  // Without password mode, the insert carries the typed character itself.
  EXPECT_EQ(events.seen, (std::vector<std::string>{"+0:x", "^1"}));
}

TEST_F(AccessibilityTest, ALiveLineIsReadWhenItComesUpOrChanges) {
  AtkObject* error = Of(u"error");
  EXPECT_EQ(Attribute(error, "container-live"), "assertive");
  EXPECT_EQ(Attribute(error, "live"), "assertive");
  EXPECT_EQ(Attribute(error, "id"), "error");
  EXPECT_EQ(Attribute(Of(u"heading"), "container-live"), "");  // lines are quiet by default
  TextEvents events;
  Listen(error, events);
  ui::CControlUI* line = driver_.Find(u"error");
  line->SetText(u"Wrong password.");  // hidden: nothing to read yet
  EXPECT_TRUE(events.seen.empty());
  // Once shown, the whole text is inserted at 0.
  line->SetVisible(true);
  // Only the difference is sent: "Wrong password" is 14 characters shared at the front and "." is
  // shared at the end, so " again" is inserted at 14.
  line->SetText(u"Wrong password again.");
  // Hiding sends no event; showing it again reads the whole text from 0.
  line->SetVisible(false);
  line->SetVisible(true);  // the same line again is read again
  EXPECT_EQ(events.seen, (std::vector<std::string>{"+0:Wrong password.", "+14: again",
                                                   "+0:Wrong password again."}));
  gchar* text = atk_text_get_text(ATK_TEXT(error), 0, -1);
  EXPECT_STREQ(text, "Wrong password again.");
  g_free(text);
}

TEST_F(AccessibilityTest, AProgressBarGivesItsValueAndItsChanges) {
  AtkObject* bar = Of(u"bar");
  ASSERT_TRUE(ATK_IS_VALUE(bar));
  int notified = 0;
  // The callback only counts; being swapped, it gets &notified as its one argument.
  g_signal_connect_swapped(bar, "property-change::accessible-value",
                           G_CALLBACK(+[](int* count) { ++*count; }), &notified);
  auto* progress = static_cast<ui::CProgressUI*>(driver_.Find(u"bar"));
  progress->SetMaxValue(200);
  progress->SetValue(150);
  progress->SetValue(150);  // no change, nothing said
  progress->SetValue(500);  // clamped to the maximum
  // Three notices: the new maximum, 150, and 500 clamped to 200; the repeated 150 adds none.
  EXPECT_EQ(notified, 3);
  gdouble value = 0;
  gchar* text = nullptr;
  atk_value_get_value_and_text(ATK_VALUE(bar), &value, &text);
  EXPECT_EQ(value, 200);
  g_free(text);
  // The range runs from 0 to the maximum set above.
  AtkRange* range = atk_value_get_range(ATK_VALUE(bar));
  EXPECT_EQ(atk_range_get_lower_limit(range), 0);
  EXPECT_EQ(atk_range_get_upper_limit(range), 200);
  atk_range_free(range);
}

TEST_F(AccessibilityTest, ANewPageIsAnnouncedAndTakesTheFocusThatWentWithTheOldOne) {
  Of(u"tabs");  // a reader has seen the window
  std::vector<std::string> said;
  // Collects each page's announcements into `said`.
  auto listen = [&](const char16_t* page) {
    g_signal_connect(Of(page), "announcement",
                     G_CALLBACK(+[](AtkObject*, gchar* text, std::vector<std::string>* out) {
                       out->push_back(text);
                     }),
                     &said);
  };
  listen(u"page0");
  listen(u"page1");
  auto* tabs = static_cast<ui::CTabLayoutUI*>(driver_.Find(u"tabs"));
  // The focus goes into page0, which the switch below hides.
  driver_.Click(u"secret");
  tabs->SelectItem(1);
  // The announcement and the focus are checked only after queued work has run.
  driver_.RunPending();
  // page1 is announced by its heading's text, and the focus moves to stop, its one button.
  EXPECT_EQ(said, std::vector<std::string>{"Copying files"});
  EXPECT_TRUE(driver_.Find(u"stop")->IsFocused());
  // A focus still shown stays where it is.
  driver_.Find(u"closebtn")->SetFocus();
  tabs->SelectItem(0);
  driver_.RunPending();
  EXPECT_TRUE(driver_.Find(u"closebtn")->IsFocused());
  EXPECT_EQ(said.size(), 1u);  // page 0 shows no text of its own to announce
}

}  // namespace
