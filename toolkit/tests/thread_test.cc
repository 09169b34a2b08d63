// A pop-up shown from a worker thread with its own message loop, while the
// main thread draws: windows, images and text drawing stay per thread. And
// what a window, its controls and their accessible objects allow only their
// own thread, caught when another one tries.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/wrong_thread_calls.h"
#include "test_window.h"
#include "toolkit/accessible_object.h"
#include "toolkit/testing/skin_fixture.h"
#include "toolkit/testing/ui_driver.h"

namespace {

using toolkit::testing::InstallSkin;
using toolkit::testing::TestWindow;
using toolkit::testing::ToBytes;

TEST(ThreadTest, PopUpsOnTwoThreadsRunTheirOwnModalLoops) {
  // Choose the backend before any thread starts: the drivers below would
  // otherwise write the environment while the other thread reads it.
  ::setenv("ORLUSSD_BACKEND", "headless", 1);
  InstallSkin({{"pop.xml", ToBytes(R"(<Window size="300,120"><VerticalLayout bkcolor="#FFFFFFFF">
                   <Text name="msg" text="Working 工作中"/><Button name="ok" height="30"
                   text="OK" bkimage="b.png"/></VerticalLayout></Window>)")},
               {"b.png", toolkit::testing::SolidPng(8, 8, 0xFF2266CC)}});
  auto showAndConfirm = [] {
    toolkit::testing::UiDriver driver;
    TestWindow pop(u"pop.xml");
    pop.onNotify = [&](ui::TNotifyUI& msg) {
      if (msg.sType == ui::kNotifyClick) pop.Close(1);
    };
    driver.OnNextModal([&](toolkit::testing::UiDriver& d) {
      pop.GetPaintManager()->Render();
      d.Click(u"ok");
    });
    if (!pop.Create(0, u"pop", 0, 0)) return 0u;
    return pop.ShowModal();
  };
  std::atomic<unsigned> workerResult{99};
  std::thread worker([&] { workerResult = showAndConfirm(); });
  unsigned mainResult = showAndConfirm();
  worker.join();
  EXPECT_EQ(mainResult, 1u);
  EXPECT_EQ(workerResult.load(), 1u);
}

TEST(ThreadTest, OwnerOnlyMembersOfWindowsControlsAndAccessibleObjectsAreCaughtElsewhere) {
  if (!ORLU_THREAD_CHECKS) GTEST_SKIP() << "thread checks are compiled out of this build";
  ::setenv("ORLUSSD_BACKEND", "headless", 1);
  InstallSkin({{"page.xml", ToBytes(R"(<Window size="300,120"><VerticalLayout>
                   <Label name="line" text="Ready"/><Edit name="field"/></VerticalLayout></Window>)")}});
  platform::testing::WrongThreadCalls calls;
  toolkit::testing::UiDriver driver;
  TestWindow window(u"page.xml");
  ASSERT_NE(window.Create(0, u"page", 0, 0), 0u);
  window.ShowWindow();
  ui::CControlUI* line = driver.Find(u"line");
  ui::CControlUI* field = driver.Find(u"field");
  ASSERT_TRUE(line && field);
  // The objects belong to the thread that made the first one.
  toolkit::accessibility::ForControl(field);

  struct Case {
    const char* member;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"SetTimer", [&] { window.SetTimer(7, 1000); }},
      {"KillTimer", [&] { window.KillTimer(7); }},
      {"SetWindowPos", [&] { window.SetWindowPos(0, 0, 300, 120); }},
      {"SetText", [&] { line->SetText(u"Ready"); }},
      {"SetVisible", [&] { line->SetVisible(true); }},
      {"Invalidate", [&] { field->Invalidate(); }},
      {"ForControl", [&] { toolkit::accessibility::ForControl(field); }},
      {"Existing", [&] { toolkit::accessibility::Existing(line); }},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(platform::testing::WrongThreadCalls::Take(), std::vector<std::string>{})
        << c.member << " on the window's thread";
    std::thread(c.call).join();
    const std::vector<std::string> reported = platform::testing::WrongThreadCalls::Take();
    ASSERT_FALSE(reported.empty()) << c.member << " from another thread went unnoticed";
    EXPECT_EQ(reported.front(), c.member);
  }

  // Posting to the window is for every thread.
  std::thread([&] { window.PostMessage(platform::WM_USER); }).join();
  EXPECT_EQ(platform::testing::WrongThreadCalls::Take(), std::vector<std::string>{});
}

}  // namespace
