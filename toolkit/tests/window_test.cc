// Windows: the modal pop-up's value, the menu's report, the title bar
// buttons, the caption band and the tree dump.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_window.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/testing/ui_driver.h"
#include "toolkit/tree_dump.h"

namespace {

using toolkit::testing::InstallSkin;
using toolkit::testing::TestWindow;
using toolkit::testing::ToBytes;

// Fixture for the window tests: every test starts with the main window from main.xml already
// created, centred and shown, with pop.xml and menu.xml installed for the tests that open them.
// driver_ is declared before main_, so it is constructed first and destroyed last.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin is installed before main_.Create, because Create loads the layout named by
    // GetSkinFile. The caption band "0,0,0,80" covers the same 80 pixels as the title row, which
    // the caption drag test relies on.
    InstallSkin({
        {"main.xml", ToBytes(R"(<Window size="800,600" caption="0,0,0,80">
            <VerticalLayout><HorizontalLayout name="title" height="80">
              <Label name="logo" width="200"/><Control/>
              <Button name="minbtn" width="40"/><Button name="closebtn" width="40"/>
            </HorizontalLayout>
            <TabLayout name="TabMain"><VerticalLayout name="p0"><Edit name="pw" password="true"
              text="hunter2" height="30"/></VerticalLayout><VerticalLayout name="p1"/></TabLayout>
            </VerticalLayout></Window>)")},
        {"pop.xml", ToBytes(R"(<Window size="420,170"><VerticalLayout name="main_bk">
            <Text name="msg" text="Sure?"/><HorizontalLayout height="40">
            <Button name="cancel" width="100"/><Button name="ok" width="100"/>
            </HorizontalLayout></VerticalLayout></Window>)")},
        {"menu.xml", ToBytes(R"(<Window><Menu name="menu" width="160">
            <MenuElement name="Menu_Test1" text="About" height="30"/>
            <MenuElement name="Menu_Test2" text="Warranty" height="30" checked="true"/>
            </Menu></Window>)")},
    });
    // The 900x600 asked for here is replaced by the layout's size of 800x600, as the first test
    // checks.
    ASSERT_NE(main_.Create(0, u"main", 0x96C80000, 0, 0, 0, 900, 600), 0u);
    // Without an owner the window is centred on the screen. With a 1920 pixel wide screen its left
    // edge lands at (1920 - 800) / 2 = 560.
    main_.CenterWindow();
    main_.ShowWindow();
  }

  toolkit::testing::UiDriver driver_;
  TestWindow main_{u"main.xml"};
};

// InitWindow runs once for the single Create in SetUp.
TEST_F(WindowTest, TheLayoutSizesTheWindowAndInitRunsOnce) {
  EXPECT_EQ(main_.inits, 1);
  EXPECT_EQ(main_.GetWindowRect().Width(), 800);
  EXPECT_EQ(main_.GetWindowRect().Height(), 600);
  EXPECT_EQ(main_.GetWindowRect().left, (1920 - 800) / 2);  // centred on the screen
}

// Each case builds a fresh pop-up owned by main_. The ok button closes it with 1 and any other
// click closes it with 0, and ShowModal hands that value back.
TEST_F(WindowTest, ShowModalReturnsTheValueItWasClosedWith) {
  struct Case {
    const char16_t* button;
    ui::UINT expect;
  } cases[] = {{u"ok", 1}, {u"cancel", 0}};
  for (const auto& c : cases) {
    auto* pop = new TestWindow(u"pop.xml");
    // The handler captures the raw pointer, so the pop-up must outlive every notification. The
    // delete only comes after ShowModal has returned.
    pop->onNotify = [pop](ui::TNotifyUI& msg) {
      if (msg.sType != ui::kNotifyClick) return;
      pop->Close(msg.pSender->GetName() == u"ok" ? 1 : 0);
    };
    bool ownerBlocked = false;
    // The scripted step runs inside the pop-up's modal loop. While the pop-up is up, the owner's
    // input must be disabled and the pop-up must be the top window.
    driver_.OnNextModal([&](toolkit::testing::UiDriver& d) {
      ownerBlocked = !main_.GetPaintManager()->IsInputEnabled();
      EXPECT_EQ(d.TopWindow(), pop);
      EXPECT_TRUE(d.Click(c.button));
    });
    ASSERT_NE(pop->Create(main_.GetHWND(), u"PopDailog", 0x82000000, 0x80), 0u);
    pop->CenterWindow();
    // With an owner, CenterWindow centres over the owner rather than the screen.
    EXPECT_EQ(pop->GetWindowRect().Center(), main_.GetWindowRect().Center());
    EXPECT_EQ(pop->ShowModal(), c.expect);
    // OnFinalMessage has already run by the time ShowModal returns, so the delete below comes
    // after the window's last message.
    EXPECT_EQ(pop->finals, 1);
    EXPECT_TRUE(ownerBlocked);
    // When the loop ends, the owner takes input again and is back on top.
    EXPECT_TRUE(main_.GetPaintManager()->IsInputEnabled());
    EXPECT_EQ(driver_.TopWindow(), &main_);
    delete pop;
  }
}

// Escape ends the loop with 0, the same value as cancel. The scripted step consumed that modal, so
// none count as unexpected.
TEST_F(WindowTest, EscapeClosesAPopUpWithoutAChoice) {
  TestWindow pop(u"pop.xml");
  driver_.OnNextModal([](toolkit::testing::UiDriver& d) { d.Key(platform::VK_ESCAPE); });
  ASSERT_NE(pop.Create(main_.GetHWND(), u"PopDailog", 0, 0), 0u);
  EXPECT_EQ(pop.ShowModal(), 0u);
  EXPECT_EQ(driver_.UnexpectedModals(), 0);
}

TEST_F(WindowTest, TheMenuReportsTheChosenEntryAndKeepsChecks) {
  ui::MenuCheckInfo checks;
  std::vector<ui::MenuCmd> reports;
  bool menuStillOpen = false;
  ui::CMenuWnd* menu = nullptr;
  // The menu's report arrives as WM_MENUCLICK through HandleCustomMessage. TakeMenuCmd yields the
  // command for w once. The menu is still open while the report is handled, and unchecking the
  // entry here is what the next opening must show.
  main_.onMessage = [&](ui::UINT msg, ui::WPARAM w, ui::LPARAM) {
    if (msg != ui::WM_MENUCLICK) return false;
    auto cmd = ui::CMenuWnd::TakeMenuCmd(w);
    EXPECT_TRUE(cmd.has_value());
    if (cmd) reports.push_back(*cmd);
    EXPECT_FALSE(ui::CMenuWnd::TakeMenuCmd(w).has_value());  // handed out once
    menuStillOpen = ui::CMenuWnd::IsOpen(menu);
    if (menuStillOpen) {
      static_cast<ui::CMenuElementUI*>(menu->FindControl(u"Menu_Test2"))->SetChecked(false);
    }
    return true;
  };
  ui::POINT at{main_.GetWindowRect().right - 10, main_.GetWindowRect().top + 60};
  // checks is shared with the menu: it is filled from checked="true" and keeps later changes
  // between openings.
  menu = ui::CMenuWnd::CreateMenu(nullptr, u"menu.xml", at, main_.GetPaintManager(), &checks, 8);
  ASSERT_NE(menu, nullptr);
  // The menu opens to the left of the point, so its right edge is at.x.
  EXPECT_EQ(menu->GetWindowRect().right, at.x);  // aligned to the left of the point
  EXPECT_EQ(driver_.TopWindow(), menu);
  EXPECT_TRUE(checks[u"Menu_Test2"]);
  EXPECT_TRUE(driver_.Click(u"Menu_Test2"));
  // The report is posted, so it is only handled once pending messages run.
  driver_.RunPending();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].szName, u"Menu_Test2");
  EXPECT_EQ(reports[0].szText, u"Warranty");
  EXPECT_TRUE(reports[0].bChecked);
  EXPECT_TRUE(menuStillOpen);
  EXPECT_FALSE(ui::CMenuWnd::IsOpen(menu));
  EXPECT_EQ(driver_.TopWindow(), &main_);
  // The next opening shows the check as the owner left it.
  menu = ui::CMenuWnd::CreateMenu(nullptr, u"menu.xml", at, main_.GetPaintManager(), &checks, 8);
  auto* entry = static_cast<ui::CMenuElementUI*>(menu->FindControl(u"Menu_Test2"));
  EXPECT_FALSE(entry->GetChecked());
  // The driver is pointed back at the owner so the click lands there and not on the menu.
  driver_.UseWindow(&main_);
  driver_.ClickAt({400, 300});  // a click on the owner closes the menu without a report
  driver_.RunPending();
  EXPECT_FALSE(ui::CMenuWnd::IsOpen(menu));
  EXPECT_EQ(reports.size(), 1u);
}

// A close request made while a pop-up runs must not reach OnClose or end the owner. After the
// pop-up, one more request leaves closes at 1, so the earlier one does not add to the count.
TEST_F(WindowTest, ACloseRequestReachesOnCloseButNotWhileAPopUpRuns) {
  TestWindow pop(u"pop.xml");
  driver_.OnNextModal([&](toolkit::testing::UiDriver& d) {
    main_.RequestClose();  // the owner would go from under its pop-up
    d.RunPending();
    EXPECT_EQ(main_.closes, 0);
    EXPECT_EQ(main_.finals, 0);
    d.Key(platform::VK_ESCAPE);
  });
  ASSERT_NE(pop.Create(main_.GetHWND(), u"PopDailog", 0, 0), 0u);
  EXPECT_EQ(pop.ShowModal(), 0u);
  main_.RequestClose();
  driver_.RunPending();
  EXPECT_EQ(main_.closes, 1);
  EXPECT_EQ(main_.finals, 1);
}

// The end of the session closes a window while its pop-up runs: the pop-up
// ends as cancelled, the code that opened it finishes on a live window, and
// only then does the window go.
TEST_F(WindowTest, ACloseDuringAPopUpWaitsUntilThePopUpHasReturned) {
  // A private message id that HandleCustomMessage routes to the handler below. It is posted before
  // the loop starts, so the pop-up opens from inside the owner's own modal loop.
  constexpr ui::UINT kOpenPopUp = 0x7001;
  TestWindow owner(u"main.xml");
  ASSERT_NE(owner.Create(0, u"owner", 0x96C80000, 0, 0, 0, 900, 600), 0u);
  std::vector<std::string> steps;
  owner.onMessage = [&](ui::UINT msg, ui::WPARAM, ui::LPARAM) {
    if (msg != kOpenPopUp) return false;
    TestWindow pop(u"pop.xml");
    driver_.OnNextModal([&](toolkit::testing::UiDriver&) {
      // WM_CLOSE is posted to the owner while its pop-up runs. The pop-up must end with 0 while
      // the owner is still alive, so finals is 0 at the next step.
      platform::PostMessage(owner.GetHWND(), platform::WM_CLOSE, 0, 0);
    });
    EXPECT_NE(pop.Create(owner.GetHWND(), u"PopDailog", 0, 0), 0u);
    steps.push_back("pop-up " + std::to_string(pop.ShowModal()));
    steps.push_back("owner finals " + std::to_string(owner.finals));
    // Closing: a further pop-up is answered "cancelled" without a run.
    TestWindow late(u"pop.xml");
    // Once the owner is closing, ShowModal on a further pop-up returns 0 at once. Close(0) then
    // ends that window explicitly.
    EXPECT_NE(late.Create(owner.GetHWND(), u"PopDailog", 0, 0), 0u);
    steps.push_back("late " + std::to_string(late.ShowModal()));
    late.Close(0);
    return true;
  };
  platform::PostMessage(owner.GetHWND(), kOpenPopUp, 0, 0);
  // The owner's loop first dispatches kOpenPopUp, then the deferred close, and only after that
  // does OnFinalMessage run.
  owner.ShowModal();
  EXPECT_EQ(steps, (std::vector<std::string>{"pop-up 0", "owner finals 0", "late 0"}));
  EXPECT_EQ(owner.finals, 1);
}

// In the 800 pixel row, logo covers x 0 to 200, minbtn 720 to 760 and closebtn 760 to 800. So x
// 740 is on minbtn, and y 120 is below the 80 pixel band.
TEST_F(WindowTest, TitleBarButtonsMinimiseAndCloseAndTheCaptionDrags) {
  ui::CPaintManagerUI& pm = *main_.GetPaintManager();
  EXPECT_TRUE(pm.IsCaptionDragPoint({100, 40}));    // on the logo label
  EXPECT_FALSE(pm.IsCaptionDragPoint({740, 40}));   // on a button
  EXPECT_FALSE(pm.IsCaptionDragPoint({100, 120}));  // below the band
  driver_.Click(u"minbtn");
  EXPECT_TRUE(main_.IsMinimized());
  driver_.Click(u"closebtn");
  // The close button only starts the close; the window goes when the loop runs the posted work.
  EXPECT_EQ(main_.finals, 0);  // closing happens on the loop
  driver_.RunPending();
  EXPECT_EQ(main_.finals, 1);
  EXPECT_EQ(driver_.TopWindow(), nullptr);
}

// The dump file is named after the process id so runs at the same time don't share one. The
// variable is set before any change, so every redraw writes there.
TEST_F(WindowTest, TheTreeDumpFollowsPageChangesAndPopUps) {
  auto path =
      std::filesystem::temp_directory_path() / ("ui-dump-" + std::to_string(::getpid()) + ".json");
  ::setenv("ORLUSSD_UI_DUMP", path.c_str(), 1);
  auto read = [&] {
    Json::Value root;
    std::ifstream in(path);
    Json::CharReaderBuilder reader;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(reader, in, &root, &errors)) << errors;
    return root;
  };
  // The lambda takes itself as a parameter so it can recurse. It does a depth-first search by name
  // and returns a null value when nothing matches.
  auto find = [](const Json::Value& node, const std::string& name, auto& self) -> Json::Value {
    if (node["name"].asString() == name) return node;
    for (const auto& child : node["children"]) {
      Json::Value hit = self(child, name, self);
      if (!hit.isNull()) return hit;
    }
    return Json::Value();
  };
  // Selecting tab 1 shows p1 and hides p0 along with pw inside it.
  driver_.Find<ui::CTabLayoutUI>(u"TabMain")->SelectItem(1);
  Json::Value dump = read();
  EXPECT_EQ(dump["window"].asString(), "TestWindow");
  Json::Value p1 = find(dump["controls"][0], "p1", find);
  EXPECT_TRUE(p1["visible"].asBool());
  Json::Value pw = find(dump["controls"][0], "pw", find);
  EXPECT_FALSE(pw["visible"].asBool());
  // For a password field the dump gives only the length ("hunter2" is 7) and leaves out the text.
  EXPECT_EQ(pw["textLength"].asInt(), 7);
  EXPECT_FALSE(pw.isMember("text"));
  Json::Value close = find(dump["controls"][0], "closebtn", find);
  ui::RECT screen = main_.GetWindowRect();
  // closebtn sits 760 pixels into the window, and the dump shifts that by the window's screen
  // position.
  EXPECT_EQ(close["rect"][0].asInt(), screen.left + 760);  // screen coordinates
  EXPECT_EQ(close["rect"][1].asInt(), screen.top);

  // A change that is drawn is in the dump once the loop is idle again.
  driver_.Find<ui::CControlUI>(u"logo")->SetText(u"renamed");
  // Before the flush the dump still holds the logo's old, empty text.
  EXPECT_EQ(find(read()["controls"][0], "logo", find)["text"].asString(), "");
  toolkit::FlushTreeDump();
  EXPECT_EQ(find(read()["controls"][0], "logo", find)["text"].asString(), "renamed");

  TestWindow pop(u"pop.xml");
  ASSERT_NE(pop.Create(main_.GetHWND(), u"PopDailog", 0, 0), 0u);
  pop.ShowWindow();
  // The pop-up is a TestWindow too. It comes first in controls, and the main window below it
  // second.
  EXPECT_EQ(read()["window"].asString(), "TestWindow");
  EXPECT_FALSE(find(read()["controls"][0], "msg", find).isNull());
  // The window below the pop-up follows it.
  EXPECT_FALSE(find(read()["controls"][1], "logo", find).isNull());
  ::unsetenv("ORLUSSD_UI_DUMP");
  // The variable is cleared before the file is removed, so nothing writes the dump again.
  std::filesystem::remove(path);
}

}  // namespace

namespace {

// A button added at run time opens a modal pop-up from inside its own click notification, and each
// answer is recorded in order.
TEST_F(WindowTest, ModalPopUpsOpenedByAClickAreAnsweredByScript) {
  // A button of the main window asks a question in a pop-up, as flows do.
  std::vector<ui::UINT> answers;
  main_.onNotify = [&](ui::TNotifyUI& msg) {
    if (msg.sType != ui::kNotifyClick || msg.pSender->GetName() != u"logo2") return;
    auto* pop = new TestWindow(u"pop.xml");
    pop->onNotify = [pop](ui::TNotifyUI& m) {
      if (m.sType == ui::kNotifyClick) pop->Close(m.pSender->GetName() == u"ok" ? 1 : 0);
    };
    pop->Create(main_.GetHWND(), u"PopDailog", 0, 0);
    answers.push_back(pop->ShowModal());
    delete pop;
  };
  auto* logo = new ui::CButtonUI;
  logo->SetName(u"logo2");
  logo->SetFixedHeight(30);
  static_cast<ui::CContainerUI*>(driver_.Find(u"p0"))->Add(logo);
  // Scripted steps are used one per modal, in the order they were queued. The third pop-up has
  // none left, so the driver closes it with 0 and counts it as unexpected.
  driver_.OnNextModal([](toolkit::testing::UiDriver& d) { EXPECT_TRUE(d.Click(u"ok")); });
  driver_.OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"cancel"); });
  ASSERT_TRUE(driver_.Click(u"logo2"));
  ASSERT_TRUE(driver_.Click(u"logo2"));
  ASSERT_TRUE(driver_.Click(u"logo2"));  // nothing scripted: closed with 0 and counted
  EXPECT_EQ(answers, (std::vector<ui::UINT>{1, 0, 0}));
  EXPECT_EQ(driver_.UnexpectedModals(), 1);
  // The log lists all three modals, the unscripted one included.
  EXPECT_EQ(driver_.ModalLog().size(), 3u);
}

}  // namespace
