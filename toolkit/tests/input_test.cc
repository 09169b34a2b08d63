// Input: hit testing, focus, notifications, key routing and the edit rules.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "test_window.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/testing/ui_driver.h"

namespace {

using ::testing::ElementsAre;
using toolkit::testing::InstallSkin;
using toolkit::testing::TestWindow;
using toolkit::testing::ToBytes;

// A form with one control for each rule the tests check: a disabled button, a button that ignores
// the mouse, an edit limited to six characters, a password edit, an option group, a link, list
// rows, and a hidden floating control over a floating button.
const char* kForm = R"(<Window size="400,300">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="b1" width="100" text="One"/>
      <Button name="b2" width="100" text="Two" enabled="false"/>
      <Label name="lab" width="100" text="label"/>
      <Button name="ghost" width="100" mouse="false"/>
    </HorizontalLayout>
    <Edit name="e1" height="30" maxchar="6"/>
    <Edit name="e2" height="30" password="true"/>
    <HorizontalLayout height="30">
      <Option name="o1" width="80" group="g" selected="true"/>
      <Option name="o2" width="80" group="g"/>
      <CheckBox name="cb" width="80"/>
      <Text name="link" width="150" text="see {a https://x.test}here{/a}"/>
    </HorizontalLayout>
    <List name="list" height="90">
      <ListContainerElement name="row0" height="30"><Label name="r0" text="zero"/></ListContainerElement>
      <ListContainerElement name="row1" height="30"><Button name="rb" width="30"/></ListContainerElement>
    </List>
    <Container name="area">
      <Button name="under" float="true" pos="0,0,100,40"/>
      <Control name="cover" float="true" pos="0,0,50,40" visible="false"/>
    </Container>
  </VerticalLayout></Window>)";

// Each test gets a freshly installed skin and window. The window records what it received in
// notes, keys and chars, and the tests read those.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSkin({{"form.xml", ToBytes(kForm)}});
    // An ASSERT failure inside SetUp stops the test, so no test body runs against a tree that was
    // never built.
    ASSERT_NE(window_.Create(0, u"form", 0, 0), 0u);
    window_.ShowWindow();
  }
  ui::CEditUI* Edit(const char16_t* name) { return driver_.Find<ui::CEditUI>(name); }

  toolkit::testing::UiDriver driver_;
  TestWindow window_{u"form.xml"};
};

TEST_F(InputTest, HitTestingSkipsHiddenAndMouseDeafControls) {
  ui::CPaintManagerUI& pm = *driver_.Manager();
  // Render lays the tree out, so GetPos gives real rectangles for the centre points used below.
  pm.Render();
  auto at = [&](const char16_t* name) { return driver_.Find(name)->GetPos().Center(); };
  EXPECT_EQ(pm.FindControl(at(u"b1")), driver_.Find(u"b1"));
  EXPECT_EQ(pm.FindControl(at(u"b2")), driver_.Find(u"b2"));  // disabled still takes the hit
  // A control that ignores the mouse lets the click through to its parent.
  EXPECT_EQ(pm.FindControl(at(u"ghost")), driver_.Find(u"ghost")->GetParent());
  EXPECT_EQ(pm.FindControl(at(u"under")), driver_.Find(u"under"));
  driver_.Find(u"cover")->SetVisible(true);
  // under spans 0 to 100 of the area and cover spans 0 to 50, so 30 pixels left of under's centre,
  // at 20, lands inside cover.
  EXPECT_EQ(pm.FindControl(ui::POINT{at(u"under").x - 30, at(u"under").y}),
            driver_.Find(u"cover"));  // a floating overlay on top
  // A point left of the window's client area finds no control.
  EXPECT_EQ(pm.FindControl(ui::POINT{-5, 10}), nullptr);
}

TEST_F(InputTest, ClicksNotifyOnlyEnabledButtonsAndOptionsFollowTheirGroup) {
  EXPECT_TRUE(driver_.Click(u"b1"));
  EXPECT_TRUE(driver_.Click(u"b2"));
  EXPECT_TRUE(driver_.Click(u"o2"));
  EXPECT_TRUE(driver_.Click(u"o2"));  // already selected: a click but no change
  EXPECT_TRUE(driver_.Click(u"cb"));
  EXPECT_TRUE(driver_.Click(u"link"));
  EXPECT_TRUE(driver_.Click(u"r0"));  // a label in a row: the row takes the click
  EXPECT_TRUE(driver_.Click(u"rb"));  // a button in a row keeps its own click
  std::vector<std::string> clicks;
  // Focus notes appear with many of the clicks, so they are filtered out and only the remaining
  // notes are compared in order.
  for (const auto& n : window_.notes)
    if (n.rfind("setfocus", 0) != 0 && n.rfind("killfocus", 0) != 0) clicks.push_back(n);
  // Clicking o2 reports o1 losing its selection before o2 gains it. The disabled b2 leaves no note
  // at all, and the second click on o2 adds no selectchanged.
  EXPECT_THAT(clicks, ElementsAre("click:b1", "click:o2", "selectchanged:o1", "selectchanged:o2",
                                  "click:o2", "click:cb", "selectchanged:cb", "link:link",
                                  "itemselect:list", "itemclick:row0", "click:rb"));
  EXPECT_FALSE(driver_.Find<ui::COptionUI>(u"o1")->IsSelected());
  EXPECT_TRUE(driver_.Find<ui::CCheckBoxUI>(u"cb")->GetCheck());
  EXPECT_EQ(driver_.Find<ui::CListUI>(u"list")->GetCurSel(), 0);
  EXPECT_EQ(*driver_.Find<ui::CTextUI>(u"link")->GetLinkContent(0), u"https://x.test");
  driver_.Find(u"b1")->SetVisible(false);
  EXPECT_FALSE(driver_.Click(u"b1"));  // the driver refuses what a user cannot see
}

TEST_F(InputTest, FocusMovesWithClicksAndTabAndReportsKillFocus) {
  driver_.Click(u"e1");
  EXPECT_EQ(driver_.Focus(), driver_.Find(u"e1"));
  driver_.Key(platform::VK_TAB);
  EXPECT_EQ(driver_.Focus(), driver_.Find(u"e2"));
  driver_.Key(platform::VK_TAB, ui::kModShift);
  EXPECT_EQ(driver_.Focus(), driver_.Find(u"e1"));
  window_.swallowTab = true;  // the window's filter takes Tab: focus stays
  driver_.Key(platform::VK_TAB);
  EXPECT_EQ(driver_.Focus(), driver_.Find(u"e1"));
  driver_.Click(u"lab");  // a click on something that takes no focus drops it
  EXPECT_EQ(driver_.Focus(), nullptr);
  // Clicking the label moved the focus off e1, and that loss has to show up as a note.
  EXPECT_NE(std::find(window_.notes.begin(), window_.notes.end(), "killfocus:e1"),
            window_.notes.end());
  driver_.Find(u"e2")->SetFocus();
  driver_.Find(u"e2")->SetVisible(false);  // hiding the focused control drops the focus
  EXPECT_EQ(driver_.Focus(), nullptr);
}

TEST_F(InputTest, KeysReachTheFilterFirstAndEnterReachesOnChar) {
  driver_.Click(u"b1");
  window_.notes.clear();
  driver_.Key(platform::VK_RETURN);  // Enter on a focused button clicks it
  // The window's filter saw the key exactly once, OnChar got a carriage return, and the focused
  // button turned the key into a click.
  EXPECT_THAT(window_.keys, ElementsAre(static_cast<int>(platform::VK_RETURN)));
  EXPECT_EQ(window_.chars, u"\r");
  EXPECT_THAT(window_.notes, ElementsAre("click:b1"));
  driver_.Click(u"e1");
  driver_.Type(u"ab");
  // chars keeps growing through the test, so the earlier carriage return is still at its front.
  EXPECT_EQ(window_.chars, u"\rab");
  EXPECT_EQ(driver_.Text(u"e1"), u"ab");
}

struct EditCase {
  const char* name;
  int maxChar;
  std::u16string start;
  std::u16string typed;
  std::u16string expect;
};

TEST_F(InputTest, EditKeepsTheMaximumInUtf16UnitsWithoutSplittingPairs) {
  const std::u16string kFace = u"\U0001F600";  // two UTF-16 units
  // Each case sets the maximum and the starting text in code, puts the selection at the end, and
  // types. For example, "abcde" plus the two-unit face would be 7 units against a maximum of 6, so
  // the whole pair is dropped rather than half of it.
  const EditCase cases[] = {
      {"plain text stops at the maximum", 6, u"", u"abcdefgh", u"abcdef"},
      {"a pair that does not fit is dropped whole", 6, u"abcde", kFace, u"abcde"},
      {"a pair that fits is kept", 6, u"abcd", kFace, u"abcd" + kFace},
      {"line breaks are dropped", 6, u"", u"a\r\nb", u"ab"},
      {"text set by code is cut too", 3, u"abc" + kFace, u"", u"abc"},
  };
  auto* edit = Edit(u"e1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetMaxChar(c.maxChar);
    edit->SetText(c.start);
    edit->SetFocus();
    // The selection starts at the end of the text, and every expected result assumes that typing
    // appends.
    edit->SetSel(edit->GetText().GetLength(), -1);
    driver_.Type(c.typed);
    EXPECT_EQ(edit->GetText().str(), c.expect);
  }
}

TEST_F(InputTest, EditSelectionDeletionAndClipboard) {
  auto* edit = Edit(u"e1");
  edit->SetMaxChar(8);
  driver_.Click(u"e1");
  driver_.Type(u"x\U0001F600y");
  // "x", the two-unit face and "y" make four units. The first backspace removes "y" and the second
  // removes both units of the face.
  driver_.Key(platform::VK_BACK);
  driver_.Key(platform::VK_BACK);  // the pair goes in one step
  EXPECT_EQ(edit->GetText(), u"x");
  toolkit::SetClipboardText("0123456789");
  driver_.Key('V', ui::kModCtrl);  // paste is cut to what fits
  // With a maximum of 8 and one unit already used, only seven of the ten pasted digits fit.
  EXPECT_EQ(edit->GetText(), u"x0123456");
  driver_.Key('A', ui::kModCtrl);
  driver_.Type(u"new");  // typing replaces the selection
  EXPECT_EQ(edit->GetText(), u"new");
  driver_.Key(ui::VK_HOME);
  driver_.Key(ui::VK_RIGHT, ui::kModShift);
  // Shift+Right from Home selects the first character, and Delete removes it.
  driver_.Key(ui::VK_DELETE);
  EXPECT_EQ(edit->GetText(), u"ew");
  int changes = 0;
  for (const auto& n : window_.notes) changes += n == "textchanged:e1";
  EXPECT_EQ(changes, 6);
}

TEST_F(InputTest, PasswordEditsMaskTheirTextAndNeverCopyIt) {
  auto* edit = Edit(u"e2");
  driver_.Click(u"e2");
  driver_.Type(u"s\U0001F600cret");
  // The text is stored unmasked; only the drawing and the dump hide it.
  EXPECT_EQ(edit->GetText(), u"s\U0001F600cret");
  toolkit::SetClipboardText("before");
  driver_.Key('A', ui::kModCtrl);
  driver_.Key('C', ui::kModCtrl);
  driver_.Key('X', ui::kModCtrl);
  // Neither copy nor cut changed the clipboard, and the check on the next line shows that cut
  // removed nothing either.
  EXPECT_EQ(toolkit::GetClipboardText(), "before");
  EXPECT_EQ(edit->GetText(), u"s\U0001F600cret");
  // Shown as one mark per character; the dump gives the length only.
  std::string dump = driver_.DumpJson();
  EXPECT_EQ(dump.find("cret"), std::string::npos);
  // 7 is the length in UTF-16 units: "s", the two-unit face, and "cret".
  EXPECT_NE(dump.find("\"textLength\" : 7"), std::string::npos);
  edit->SetPasswordMode(false);
  EXPECT_NE(driver_.DumpJson().find("cret"), std::string::npos);
}

// The window's pixels, row by row.
std::vector<std::uint32_t> Pixels(ui::CPaintManagerUI& pm) {
  cairo_surface_t* surface = pm.Render();
  // Flushing makes any pending drawing visible in the surface data before it is read.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y) {
    // Rows lie stride bytes apart, and a stride can be larger than the width times four. Each row
    // is therefore copied on its own, which gives a dense vector indexed by y * width + x.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
    out.insert(out.end(), row, row + w);
  }
  return out;
}

int CaretX(ui::CEditUI* edit) {
  ui::RECT caret;
  // Returns -1 when the edit reports no caret, so a missing caret never equals a real position.
  return edit->GetCaretRect(caret) ? caret.left : -1;
}

TEST_F(InputTest, CompositionShowsInPlaceOfTheSelectionUntilCommitted) {
  ui::CPaintManagerUI& pm = *driver_.Manager();
  auto* edit = Edit(u"e1");
  driver_.Click(u"e1");
  driver_.Type(u"abcd");
  edit->SetSel(1, 3);
  window_.notes.clear();

  // The input method's cursor after its first character: where the caret is
  // once that character alone is typed after "a".
  driver_.Compose(u"XYZ", 1);
  pm.Render();
  // Kept for the end of the test, where moving left from after "XY" should bring the caret back to
  // this spot.
  const int caretInside = CaretX(edit);
  driver_.Compose(u"XY", 2);
  EXPECT_EQ(edit->GetText(), u"abcd");  // not part of the text while composed
  EXPECT_EQ(edit->GetComposition(), u"XY");
  const std::vector<std::uint32_t> composing = Pixels(pm);
  const int caretComposing = CaretX(edit);
  // The composition alone sends no notifications. front() is evaluated only to print the message
  // when the check fails.
  EXPECT_TRUE(window_.notes.empty()) << window_.notes.front();

  // Committing replaces the selection with the text: only the underline goes.
  driver_.Type(u"XY");
  EXPECT_EQ(edit->GetText(), u"aXYd");
  EXPECT_EQ(edit->GetComposition(), u"");
  EXPECT_THAT(window_.notes, ElementsAre("textchanged:e1"));
  const std::vector<std::uint32_t> committed = Pixels(pm);
  // Committing leaves the caret where the caret stood at the end of the composition.
  EXPECT_EQ(CaretX(edit), caretComposing);
  const int width = pm.GetClientSize().cx;
  const ui::RECT box = edit->GetPos();
  // Every pixel that differs between the two images has to lie on one row, inside the edit, and be
  // opaque in the composing image. Together these pixels make up the underline.
  int row = -1, from = width, to = -1, differing = 0;
  for (std::size_t i = 0; i < composing.size(); ++i) {
    if (composing[i] == committed[i]) continue;
    // Index i maps to x = i % width and y = i / width, because Pixels packs the rows densely.
    const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    ++differing;
    if (row == -1) row = y;
    EXPECT_EQ(y, row) << "a difference off the underline at " << x << "," << y;
    EXPECT_TRUE(box.Contains({x, y})) << x << "," << y;
    EXPECT_EQ(composing[i] >> 24, 0xFFu) << "the underline is drawn solid at " << x;
    from = std::min(from, x);
    to = std::max(to, x);
  }
  // More than four pixels are required, so one or two stray pixels cannot pass as the underline.
  EXPECT_GT(differing, 4);
  // A run with no gaps covers exactly to - from + 1 pixels.
  EXPECT_EQ(differing, to - from + 1) << "the underline has gaps";
  // The underline starts left of the caret and ends at or before it, which places it under the
  // composed text.
  EXPECT_LT(from, caretComposing);
  EXPECT_LE(to, caretComposing);

  driver_.Key(ui::VK_LEFT);
  pm.Render();
  // After the commit the caret is after "Y", and Left puts it after "X". That is where the
  // composition's cursor stood at offset 1.
  EXPECT_EQ(CaretX(edit), caretInside);
}

TEST_F(InputTest, CompositionsCancelAndNeverShowInPasswordOrReadOnlyEdits) {
  ui::CPaintManagerUI& pm = *driver_.Manager();
  auto* edit = Edit(u"e1");
  driver_.Click(u"e1");
  driver_.Type(u"ab");
  const std::vector<std::uint32_t> before = Pixels(pm);
  driver_.Compose(u"XY", 2);
  // A composition changes the drawing even though the text itself is unchanged.
  EXPECT_NE(Pixels(pm), before);
  driver_.Compose(u"", 0);  // cancelled: nothing of it stays
  // Cancelling restores every pixel, so no part of the composition stays behind.
  EXPECT_EQ(Pixels(pm), before);
  EXPECT_EQ(edit->GetText(), u"ab");

  driver_.Compose(u"XY", 2);
  driver_.Click(u"e2");  // the focus moves on: the composition goes
  EXPECT_EQ(edit->GetComposition(), u"");

  // A password box would show the composed password in clear; a read-only one takes no text.
  driver_.Type(u"pw");
  const std::vector<std::uint32_t> password = Pixels(pm);
  driver_.Compose(u"secret", 6);
  EXPECT_EQ(Edit(u"e2")->GetComposition(), u"");
  // The password edit's pixels stay exactly as they were, so no composed text was drawn in it.
  EXPECT_EQ(Pixels(pm), password);
  edit->SetReadOnly(true);
  driver_.Click(u"e1");
  driver_.Compose(u"XY", 2);
  EXPECT_EQ(edit->GetComposition(), u"");
}

TEST_F(InputTest, ListSelectionFollowsRowsRemovedByPointer) {
  auto* list = driver_.Find<ui::CListUI>(u"list");
  // Row 1 is selected. Removing row 0 shifts it to index 0, and removing that row as well leaves
  // no selection.
  ASSERT_TRUE(list->SelectItem(1));
  EXPECT_TRUE(list->Remove(driver_.Find(u"row0")));
  EXPECT_EQ(list->GetCurSel(), 0);  // the selected row moved up
  EXPECT_TRUE(list->Remove(driver_.Find(u"row1")));
  EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(InputTest, ControlsRemovedByTheirOwnHandlerDieAfterTheEvent) {
  // The handler of a row's button rebuilds the list, which frees that button.
  window_.onNotify = [&](ui::TNotifyUI& msg) {
    if (msg.sType == ui::kNotifyClick && msg.pSender->GetName() == u"rb") {
      auto* list = driver_.Find<ui::CListUI>(u"list");
      list->RemoveAll();
      ui::CDialogBuilder builder;
      list->Add(builder.CreateFromXml(
          R"(<ListContainerElement name="fresh" height="30"><Button name="rb" width="30"/></ListContainerElement>)"));
    }
  };
  EXPECT_TRUE(driver_.Click(u"rb"));
  EXPECT_NE(driver_.Find(u"fresh"), nullptr);
  // Find looks the name up again, so this click reaches the button from the new row.
  EXPECT_TRUE(driver_.Click(u"rb"));  // the new button works too
  // The second click rebuilt the list again, so the list still holds one row.
  EXPECT_EQ(driver_.Find<ui::CListUI>(u"list")->GetCount(), 1);
}

}  // namespace

namespace {

TEST(ToolTipTest, ShowsAfterTheMouseRestsAndGoesWithIt) {
  toolkit::testing::UiDriver driver;
  toolkit::testing::InstallSkin({{"tip.xml", toolkit::testing::ToBytes(R"(<Window size="300,200">
      <HorizontalLayout><Button name="remove_btn" width="100" tooltip="Safe removal"/>
      <Control name="plain"/></HorizontalLayout></Window>)")}});
  TestWindow window(u"tip.xml");
  ASSERT_NE(window.Create(0, u"tip", 0, 0), 0u);
  window.ShowWindow();
  ui::CPaintManagerUI& pm = *window.GetPaintManager();
  pm.Render();
  driver.MouseMove({50, 100});
  // One millisecond short of the delay, no tooltip is shown yet; the next millisecond shows it.
  driver.Advance(std::chrono::milliseconds(ui::kToolTipDelayMs - 1));
  EXPECT_EQ(pm.GetShownToolTip(), nullptr);
  driver.Advance(std::chrono::milliseconds(1));
  EXPECT_EQ(pm.GetShownToolTip(), driver.Find(u"remove_btn"));
  driver.MouseMove({200, 100});  // onto a control without a tooltip
  EXPECT_EQ(pm.GetShownToolTip(), nullptr);
  // Waiting a full delay over a control without a tooltip still shows none.
  driver.Advance(std::chrono::milliseconds(ui::kToolTipDelayMs));
  EXPECT_EQ(pm.GetShownToolTip(), nullptr);
  driver.MouseMove({50, 100});
  driver.ClickAt({50, 100});  // a click before the delay cancels it
  driver.Advance(std::chrono::milliseconds(ui::kToolTipDelayMs));
  EXPECT_EQ(pm.GetShownToolTip(), nullptr);
}

}  // namespace
