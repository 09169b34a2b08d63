// Layout files: parsing, the attribute tables, and where controls land.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/image_description.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/ui.h"

namespace {

using toolkit::testing::Bytes;
using toolkit::testing::InstallSkin;
using toolkit::testing::ToBytes;
using ui::RECT;

// Builds each layout into the fixture's own paint manager pm_, with no window, at a chosen client
// size, and renders once so that every position is computed.
class LayoutTest : public ::testing::Test {
 protected:
  ui::CControlUI* Build(const std::string& xml, ui::SIZE client = {400, 300}) {
    InstallSkin({{"w.xml", ToBytes(xml)}});
    ui::CDialogBuilder builder;
    ui::CControlUI* root = builder.Create(u"w.xml", &pm_);
    // This is EXPECT rather than ASSERT because an ASSERT cannot be used in a function that
    // returns a pointer. The builder's last error is printed when the check fails.
    EXPECT_NE(root, nullptr) << builder.GetLastError();
    pm_.AttachDialog(root);
    pm_.SetClientSize(client);
    pm_.Render();
    return root;
  }
  RECT Pos(const char16_t* name) {
    ui::CControlUI* c = pm_.FindControl(name);
    EXPECT_NE(c, nullptr) << ui::CDuiString(name).ToUtf8();
    // A missing name gives an empty rectangle, so the comparison fails instead of dereferencing
    // null.
    return c ? c->GetPos() : RECT{};
  }
  ui::CPaintManagerUI pm_;
};

TEST_F(LayoutTest, WindowAttributesFontsAndDefaultsReachTheManager) {
  Build(R"(<?xml version="1.0" encoding="utf-8"?>
    <Window size="800,600" caption="0,0,0,80" roundcorner="8,8" shadow="true">
      <Font id="0" name="Inter" size="14" default="true"/>
      <Font id="2" name="Inter Display" size="16" bold="true"/>
      <Default name="Button" value="textcolor='#FF112233' width='77'"/>
      <VerticalLayout><Button name="b"/><Button name="c" width="10"/></VerticalLayout>
    </Window>)");
  EXPECT_EQ(pm_.GetInitSize(), (ui::SIZE{800, 600}));
  EXPECT_EQ(pm_.GetCaptionRect(), (RECT{0, 0, 0, 80}));
  EXPECT_EQ(pm_.GetRoundCorner(), (ui::SIZE{8, 8}));
  EXPECT_EQ(pm_.GetFont(2).family, "Inter Display");
  EXPECT_TRUE(pm_.GetFont(2).bold);
  EXPECT_EQ(pm_.GetFont(9).family, "Inter");  // unknown index: the default font
  auto* b = pm_.FindControl<ui::CButtonUI>(u"b");
  ASSERT_NE(b, nullptr);
  // The Default element gives every Button its attribute list, so b takes the text colour and the
  // width 77 from it.
  EXPECT_EQ(b->GetTextColor(), 0xFF112233u);
  EXPECT_EQ(b->GetFixedWidth(), 77);
  EXPECT_EQ(pm_.FindControl(u"c")->GetFixedWidth(), 10);  // own attribute wins
}

TEST_F(LayoutTest, VerticalAndHorizontalLayoutsShareFreeSpace) {
  Build(R"(<Window size="400,300"><VerticalLayout inset="10,10,10,10" childpadding="5">
      <Control name="top" height="40"/>
      <HorizontalLayout name="row" childpadding="4">
        <Control name="left" width="100" padding="3,2,0,0"/>
        <Control name="mid"/>
        <Control name="right" width="50" height="20"/>
      </HorizontalLayout>
      <Control name="fill"/>
      <Control name="bottom" height="30" padding="0,6,20,0"/>
    </VerticalLayout></Window>)");
  // 280 high inside the inset: 40 + 30 + 6 fixed, 3 gaps of 5 -> 189 left for two stretchers.
  EXPECT_EQ(Pos(u"top"), (RECT{10, 10, 390, 50}));
  // The 189 pixels left over are split between row and fill as 94 and 95, so the odd pixel goes to
  // fill, the later of the two stretchers.
  EXPECT_EQ(Pos(u"row"), (RECT{10, 55, 390, 149}));
  EXPECT_EQ(Pos(u"fill"), (RECT{10, 154, 390, 249}));
  // bottom's padding puts it 6 pixels lower after fill's gap (249 + 5 + 6 = 260) and stops it 20
  // pixels short of the right edge (390 - 20 = 370).
  EXPECT_EQ(Pos(u"bottom"), (RECT{10, 260, 370, 290}));
  // left's padding moves it 3 pixels right and 2 down inside the row, while its bottom stays at
  // the row's bottom, 149.
  EXPECT_EQ(Pos(u"left"), (RECT{13, 57, 113, 149}));
  // mid gets the row's 380 pixels minus left's 103 (100 plus its padding of 3), right's 50 and two
  // gaps of 4. That is 219 pixels, running from 113 + 4 = 117 to 336.
  EXPECT_EQ(Pos(u"mid"), (RECT{117, 55, 336, 149}));
  // right keeps its fixed height of 20 at the row's top, from 55 to 75, and ends at the inset
  // edge, 390.
  EXPECT_EQ(Pos(u"right"), (RECT{340, 55, 390, 75}));
}

TEST_F(LayoutTest, FloatingChildrenArePlacedAgainstTheParentCorner) {
  Build(R"(<Window size="400,300"><VerticalLayout inset="20,20,0,0">
      <Control name="first" height="50"/>
      <Container name="box" height="100">
        <Button name="f" float="true" pos="10,5,60,25"/>
        <Control name="over" float="true" pos="0,0,400,100"/>
      </Container>
      <Control name="hidden" visible="false" height="40"/>
      <Control name="after" height="10"/>
    </VerticalLayout></Window>)");
  // The inset has only a left and a top, so box reaches the right edge at 400. It starts below
  // first, at 20 + 50 = 70.
  EXPECT_EQ(Pos(u"box"), (RECT{20, 70, 400, 170}));
  // f's pos of 10,5,60,25 is offset by box's corner at (20,70), which gives 30,75 to 80,95.
  EXPECT_EQ(Pos(u"f"), (RECT{30, 75, 80, 95}));
  // over fills the box but is floating, so it takes no room either, and after starts at box's
  // bottom, 170.
  EXPECT_EQ(Pos(u"after"), (RECT{20, 170, 400, 180}));  // a hidden control takes no room
}

TEST_F(LayoutTest, TabLayoutShowsOnlyTheSelectedPage) {
  Build(R"(<Window size="200,100"><TabLayout name="tabs" selectedid="1">
      <Control name="p0"/><Control name="p1"/><Control name="p2"/>
    </TabLayout></Window>)");
  auto* tabs = pm_.FindControl<ui::CTabLayoutUI>(u"tabs");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_FALSE(pm_.FindControl(u"p0")->IsVisibleOnScreen());
  EXPECT_TRUE(pm_.FindControl(u"p1")->IsVisibleOnScreen());
  // A point anywhere in the tab layout hits the selected page, because the other pages are not
  // shown.
  EXPECT_EQ(pm_.FindControl(ui::POINT{50, 50}), pm_.FindControl(u"p1"));
  EXPECT_TRUE(tabs->SelectItem(2));
  EXPECT_EQ(pm_.FindControl(ui::POINT{50, 50}), pm_.FindControl(u"p2"));
  // Index 3 is past the three pages, so SelectItem fails and the selection stays at 2.
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_EQ(tabs->GetCurSel(), 2);
}

TEST_F(LayoutTest, IncludesInsertTheControlsOfAnotherFile) {
  InstallSkin({
      {"main.xml", ToBytes(R"(<Window size="200,100"><TabLayout name="tabs">
          <Include source="pages/a.xml"/><Include source="pages/b.xml"/>
          <Include source="missing.xml"/></TabLayout></Window>)")},
      {"pages/a.xml", ToBytes(R"(<Window><VerticalLayout name="page_a">
          <Label name="la" text="A"/></VerticalLayout></Window>)")},
      {"pages/b.xml", ToBytes(R"(<HorizontalLayout name="page_b"/>)")},
  });
  ui::CDialogBuilder builder;
  ui::CControlUI* root = builder.Create(u"main.xml", &pm_);
  ASSERT_NE(root, nullptr);
  pm_.AttachDialog(root);
  auto* tabs = pm_.FindControl<ui::CTabLayoutUI>(u"tabs");
  // missing.xml does not exist and adds nothing, so only two pages remain.
  ASSERT_EQ(tabs->GetCount(), 2);
  // The Window wrapper in a.xml is dropped and its root becomes the page. b.xml has no Window
  // element at all and its root is used directly.
  EXPECT_EQ(tabs->GetItemAt(0)->GetName(), u"page_a");
  EXPECT_EQ(tabs->GetItemAt(1)->GetName(), u"page_b");
  EXPECT_EQ(pm_.FindControl(u"la")->GetText(), u"A");
}

TEST_F(LayoutTest, BrokenInputFailsSoftly) {
  ui::CDialogBuilder builder;
  InstallSkin({{"bad.xml", ToBytes("<Window><VerticalLayout>")},
               {"odd.xml", ToBytes(R"(<Window><Button name="b" wobble="3" width="x"
                   bkcolor="#zz" pos="1,2"/><Gizmo/></Window>)")}});
  // An element left unclosed fails the parse and leaves an error message.
  EXPECT_EQ(builder.Create(u"bad.xml", &pm_), nullptr);
  EXPECT_FALSE(builder.GetLastError().empty());
  EXPECT_EQ(builder.Create(u"nope.xml", &pm_), nullptr);
  // Built without a manager, so the caller owns the tree and deletes it below.
  ui::CControlUI* odd = builder.Create(u"odd.xml");
  ASSERT_NE(odd, nullptr);  // unknown attributes and elements are skipped
  // width="x" and bkcolor="#zz" do not parse, so both stay at 0.
  EXPECT_EQ(odd->GetFixedWidth(), 0);
  EXPECT_EQ(odd->GetBkColor(), 0u);
  delete odd;
}

struct ImageCase {
  const char* text;
  const char* file;
  RECT corner;
  bool hasSource;
  RECT source;
  bool hasDest;
  RECT dest;
  int fade;
};

TEST(ImageDescriptionTest, ParsesEveryForm) {
  // The cases cover a bare file name with the spaces around it trimmed, key='value' lists with
  // spaces around the equals sign, double quotes, and empty text. A fade of 999 is out of range
  // and leaves the default of 255.
  const ImageCase cases[] = {
      {"x.png", "x.png", {}, false, {}, false, {}, 255},
      {"  dir/x.png ", "dir/x.png", {}, false, {}, false, {}, 255},
      {"file='btn.png' corner='20,20,20,20'",
       "btn.png",
       {20, 20, 20, 20},
       false,
       {},
       false,
       {},
       255},
      {"file = 'btnSave_black.png' corner = '20,20,20,20'",
       "btnSave_black.png",
       {20, 20, 20, 20},
       false,
       {},
       false,
       {},
       255},
      {"file='a.png' source='0,0,10,20' dest='5,5,15,25' fade='128'",
       "a.png",
       {},
       true,
       {0, 0, 10, 20},
       true,
       {5, 5, 15, 25},
       128},
      {"file=\"q.png\" fade='999'", "q.png", {}, false, {}, false, {}, 255},
      {"", "", {}, false, {}, false, {}, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ui::ImageDescription d = ui::ParseImageDescription(c.text);
    EXPECT_EQ(d.file, c.file);
    EXPECT_EQ(d.corner, c.corner);
    EXPECT_EQ(d.hasSource, c.hasSource);
    // source and dest are compared only when the case expects them to be present.
    if (c.hasSource) {
      EXPECT_EQ(d.source, c.source);
    }
    EXPECT_EQ(d.hasDest, c.hasDest);
    if (c.hasDest) {
      EXPECT_EQ(d.dest, c.dest);
    }
    EXPECT_EQ(d.fade, c.fade);
  }
}

TEST(AttributeParsingTest, ColoursAndLists) {
  EXPECT_EQ(ui::attr::Color("#FF002F2F"), 0xFF002F2Fu);
  EXPECT_EQ(ui::attr::Color("0x26FFFFFF"), 0x26FFFFFFu);
  // Six hex digits get an opaque alpha of FF.
  EXPECT_EQ(ui::attr::Color("#123456"), 0xFF123456u);
  // A colour name is not accepted and gives nullopt.
  EXPECT_EQ(ui::attr::Color("red"), std::nullopt);
  auto list = ui::ParseAttributeList("a='1' b=\"two words\"  c = '3'");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].second, "two words");
  EXPECT_EQ(list[2].first, "c");
}

}  // namespace

namespace {

// What a control reads back for the attributes of the table below.
std::string ReadBack(ui::CControlUI& c, std::string_view attribute) {
  // buf holds the text for the formatted attributes. The numeric and boolean attributes return
  // before it is used.
  char buf[64];
  if (attribute == "maxwidth") return std::to_string(c.GetMaxWidth());
  // Casting to long long selects a single to_string overload.
  if (attribute == "tag") return std::to_string(static_cast<long long>(c.GetTag()));
  if (attribute == "bordersize") return std::to_string(c.GetBorderSize());
  if (attribute == "visible") return c.IsVisible() ? "true" : "false";
  if (attribute == "bkcolor") {
    std::snprintf(buf, sizeof buf, "#%08X", c.GetBkColor());
  } else if (attribute == "padding") {
    const RECT r = c.GetPadding();
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  } else if (attribute == "borderround") {
    std::snprintf(buf, sizeof buf, "%d,%d", c.GetBorderRound().cx, c.GetBorderRound().cy);
  } else {
    ADD_FAILURE() << "no reader for " << attribute;
    return "";
  }
  return buf;
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  // Each search resumes at at + 1, so overlapping matches are counted too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// A value that does not parse leaves the control as it was (here: as the
// file's <Default> set it) and warns once, though two controls carry it.
TEST(AttributeParsingTest, BadValuesKeepThePreviousValueAndWarnOnce) {
  // Every Control gets these values before its own attributes are applied, so a rejected value
  // reads back as the default.
  const std::string defaults =
      "maxwidth='500' tag='7' visible='false' bkcolor='#FF010203' padding='1,1,1,1' "
      "borderround='3,3' bordersize='2'";
  // Values that overflow, such as 99999999999 and 0x123456789, are rejected whole. bordersize
  // accepts one number or four and reads back the first of them, while two numbers are rejected.
  const struct {
    const char* attribute;
    const char* value;
    const char* expected;
    bool bad;
  } cases[] = {
      {"maxwidth", "120", "120", false},
      {"maxwidth", " +120 ", "120", false},
      {"maxwidth", "-4", "0", false},  // parsed; the setter floors it at 0
      {"maxwidth", "0x10", "16", false},
      {"maxwidth", "abc", "500", true},
      {"maxwidth", "12px", "500", true},
      {"maxwidth", "", "500", true},
      {"maxwidth", "99999999999", "500", true},
      {"maxwidth", "0x123456789", "500", true},
      {"tag", "1.5", "7", true},
      {"visible", "true", "true", false},
      {"visible", "yes", "false", true},
      {"bkcolor", "#102030", "#FF102030", false},
      {"bkcolor", "0x80102030", "#80102030", false},
      {"bkcolor", "#12345", "#FF010203", true},
      {"bkcolor", "#1234567", "#FF010203", true},
      {"bkcolor", "#GG0000", "#FF010203", true},
      {"padding", "1, 2, 3, 4", "1,2,3,4", false},
      {"padding", "1,2,3", "1,1,1,1", true},
      {"padding", "1,2,3,4,5", "1,1,1,1", true},
      {"padding", "1,,3,4", "1,1,1,1", true},
      {"borderround", "4", "3,3", true},
      {"bordersize", "5", "5", false},
      {"bordersize", "6,0,0,0", "6", false},
      {"bordersize", "6,0", "2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "='" + c.value + "'");
    // The same attribute goes on both a and b, so a separate warning for each control would show
    // up as a count of two.
    const std::string control = std::string(c.attribute) + "=\"" + c.value + "\"/>";
    InstallSkin({{"w.xml", ToBytes("<Window><Default name=\"Control\" value=\"" + defaults +
                                   "\"/><VerticalLayout><Control name=\"a\" " + control +
                                   "<Control name=\"b\" " + control +
                                   "</VerticalLayout></Window>")}});
    ui::CPaintManagerUI pm;
    ui::CDialogBuilder builder;
    ::testing::internal::CaptureStderr();
    ui::CControlUI* root = builder.Create(u"w.xml", &pm);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    EXPECT_EQ(ReadBack(*pm.FindControl(u"a"), c.attribute), c.expected);
    EXPECT_EQ(ReadBack(*pm.FindControl(u"b"), c.attribute), c.expected);
    // A bad case gives exactly one "bad value" warning and a good case gives none. A bad case's
    // warning also names the attribute and the control type.
    EXPECT_EQ(Count(warnings, "bad value"), c.bad ? 1u : 0u) << warnings;
    if (c.bad) {
      EXPECT_NE(warnings.find(std::string("'") + c.attribute + "' on Control"),
                std::string::npos)
          << warnings;
    }
  }
}

TEST(DuiStringTest, FormatsLikePrintfWithCheckedArguments) {
  struct Case {
    std::u16string expect;
    std::u16string got;
  };
  ui::CDuiString s;
  // Each element copies s.str() before the next Format call overwrites s. A %s with no argument
  // left stays as written, and so does the unknown %q, while the %d after it still takes 5.
  const Case cases[] = {
      {u"New version 1.2.0 found", (s.Format(u"New version %s found", "1.2.0"), s.str())},
      {u"file='fp3.png'", (s.Format(u"file='fp%d.png'", 3), s.str())},
      {u"63%", (s.Format(u"%d%%", 63), s.str())},
      {u"[007|-07|  x|ff]", (s.Format(u"[%03d|%03d|%3s|%x]", 7, -7, u"x", 255), s.str())},
      {u"中文 %s", (s.Format(u"%s %s", ui::CDuiString("中文")), s.str())},  // no argument left
      {u"%q 5", (s.Format(u"%q %d", 5), s.str())},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect);
  EXPECT_EQ(ui::CDuiString(u"a\U0001F600").ToUtf8(), "a\xF0\x9F\x98\x80");
  // A four-byte UTF-8 sequence becomes two UTF-16 units.
  EXPECT_EQ(ui::CDuiString("\xF0\x9F\x98\x80").GetLength(), 2);
  // A lead byte at the end of the text with nothing after it becomes U+FFFD.
  EXPECT_EQ(ui::CDuiString("bad \xC3").str(), u"bad \uFFFD");
  // A sequence cut short keeps the text after it and stands as one U+FFFD.
  EXPECT_EQ(ui::CDuiString(std::string("\xE2") + "A").str(), u"\uFFFDA");
  EXPECT_EQ(ui::CDuiString(std::string("\xE2\x82") + "AB").str(), u"\uFFFDAB");
}

}  // namespace

namespace {

TEST(NameLookupTest, FollowsRenamesAndTreeChanges) {
  toolkit::testing::InstallSkin({{"n.xml", toolkit::testing::ToBytes(R"(<Window><VerticalLayout
      name="root"><Label name="dup" text="first"/><HorizontalLayout name="box"><Label name="dup"
      text="second"/></HorizontalLayout></VerticalLayout></Window>)")}});
  ui::CPaintManagerUI pm;
  ui::CDialogBuilder builder;
  pm.AttachDialog(builder.Create(u"n.xml", &pm));
  EXPECT_EQ(pm.FindControl(u"dup")->GetText(), u"first");  // the first in tree order
  auto* root = pm.FindControl<ui::CVerticalLayoutUI>(u"root");
  root->RemoveAt(0);
  // Once the first "dup" is removed, the one inside box is first in tree order.
  EXPECT_EQ(pm.FindControl(u"dup")->GetText(), u"second");
  pm.FindControl(u"dup")->SetName(u"renamed");
  // Lookup goes by a control's current name, so the old name finds nothing.
  EXPECT_EQ(pm.FindControl(u"dup"), nullptr);
  EXPECT_NE(pm.FindControl(u"renamed"), nullptr);
  auto* fresh = new ui::CLabelUI;
  fresh->SetName(u"fresh");
  static_cast<ui::CContainerUI*>(pm.FindControl(u"box"))->Add(fresh);
  EXPECT_EQ(pm.FindControl(u"fresh"), fresh);
  static_cast<ui::CContainerUI*>(pm.FindControl(u"box"))->RemoveAll();
  // RemoveAll drops the added label and the renamed one from lookup together.
  EXPECT_EQ(pm.FindControl(u"fresh"), nullptr);
  EXPECT_EQ(pm.FindControl(u"renamed"), nullptr);
}

}  // namespace
