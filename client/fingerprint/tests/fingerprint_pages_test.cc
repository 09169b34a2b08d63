// The fingerprint pages on the real window against the emulated drive, its
// sensor scripted from the test: enrolment, the list with rename and delete,
// the settings page's fingerprint group, and the unlock by a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "client/shell/window_messages.h"
#include "client/testing/security_fixture.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_workers.h"
#include "platform/letter_map.h"
#include "platform/message_loop.h"
#include "platform/thread.h"

namespace fingerprint::testing {
namespace {

using Driver = toolkit::testing::UiDriver;
using Events = std::vector<std::pair<int, int>>;

void Confirm(Driver& d) { d.Click(u"btn_pop_ok"); }
void Cancel(Driver& d) { d.Click(u"btn_pop_canel"); }
void ConfirmOk(Driver& d) { d.Click(u"btn_pop_ok1"); }

class FingerprintPagesTest : public security::testing::SecurityFlowTest {
 protected:
  // An unlocked drive with a password (and, unless told, a sensor), shown.
  int OpenDrive(const std::string& extra = "") {
    const int id = sim().Attach("--password abcd1234 --unlocked --letter E " + extra);
    Open();
    EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
    return id;
  }

  void Finger(const std::string& action) {
    const std::string drive = touchedDrive == 0 ? "" : " --drive " + std::to_string(touchedDrive);
    ASSERT_EQ(sim().Run("finger " + action + drive).exit_code, 0) << action;
  }
  // The emulated drive whose sensor Finger touches (0: the only one).
  int touchedDrive = 0;

  // Enrolled fingers with their records, as an earlier enrolment leaves
  // them; fingerprint unlock on. Sensor IDs from 1.
  void Seed(const std::vector<std::string>& names) {
    ASSERT_EQ(bridge().SetFingerprintUnlock(1, 0), 1);
    BridgeApi::SymbolBuffer symbol;
    ASSERT_TRUE(bridge().CopySymbol(0, symbol));
    int id = 1;
    for (const std::string& name : names) {
      Finger("enrol " + std::to_string(id));
      FpUser user{};
      user.id = static_cast<std::int8_t>(id++);
      SetUserName(&user, name);
      ASSERT_EQ(AddFingerUser(symbol, user), 0);
    }
  }

  // Settings page, the password check, and the page the check leads to.
  void PassTheCheck(const char16_t* button, int expected) {
    if (window().CurrentPage() != PAGE_SECURITY_ON) {
      ASSERT_TRUE(ui().Click(u"Btn_Encrypt"));
    }
    ASSERT_EQ(window().CurrentPage(), PAGE_SECURITY_ON);
    ASSERT_TRUE(ui().Click(button));
    ASSERT_EQ(window().CurrentPage(), PAGE_CHECK_PWD);
    TypeInto(u"Check_edit", u"abcd1234");
    ASSERT_TRUE(ui().Click(u"btn_Checkconfirm"));
    ASSERT_EQ(window().CurrentPage(), expected);
  }

  void OpenList() { PassTheCheck(u"btn_manage_fp", PAGE_FP_MANAGE); }

  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    auto* list = ui().Find<ui::CListUI>(u"list_zhiwen");
    for (int i = 0; list && i < list->GetCount(); ++i)
      names.push_back(RowPart(i, u"fp_name")->GetText().ToUtf8());
    return names;
  }

  ui::CControlUI* RowPart(int row, const char16_t* name) {
    auto* list = ui().Find<ui::CListUI>(u"list_zhiwen");
    return window().manager().FindSubControlByName(list->GetItemAt(row), name);
  }

  void ClickRow(int row, const char16_t* name) {
    ASSERT_TRUE(ui().ClickControl(RowPart(row, name))) << ui::CDuiString(name).ToUtf8();
  }

  std::vector<std::string> DriveNames() {
    std::vector<std::string> names;
    for (const FpListItem& item : GetFingerList(bridge(), 0)) names.emplace_back(item.name);
    return names;
  }

  std::vector<int> SensorIds(int id) {
    std::vector<int> ids;
    const Json::Value drive = sim().Drive(id);
    for (const Json::Value& v : drive["fingerprints"]) ids.push_back(v.asInt());
    return ids;
  }

  // The enrolment events handled so far (from the trace).
  Events EnrolEvents() const {
    Events events;
    const std::string prefix = "message WM_FP_ENROL_EVENT ";
    for (const std::string& line : Trace()) {
      if (line.rfind(prefix, 0) != 0) continue;
      const auto rest = line.substr(prefix.size());
      const auto space = rest.find(' ');
      events.emplace_back(std::stoi(rest.substr(0, space)), std::stoi(rest.substr(space + 1)));
    }
    return events;
  }

  bool WaitForEnrolEvent(int code, int value) {
    return RunUntil([&] {
      const Events events = EnrolEvents();
      return std::find(events.begin(), events.end(), std::pair{code, value}) != events.end();
    });
  }

  // Waits until the worker reports the finger off the sensor since the last
  // `seen` events.
  bool WaitForLift(std::size_t seen) {
    return RunUntil([&] {
      const Events events = EnrolEvents();
      return events.size() > seen && events.back().first == FP_ENROL_NO_FINGER;
    });
  }

  std::string Prompt() { return ui().Text(u"AddFpi_TipText").ToUtf8(); }

  // Touches the sensor once: down until the worker reports (`code`,
  // `value`), then up until it sees the finger gone.
  void Touch(int code, int value) {
    Finger("down");
    ASSERT_TRUE(WaitForEnrolEvent(code, value)) << code << " " << value;
    const std::size_t seen = EnrolEvents().size();
    Finger("up");
    if (code != FP_ENROL_ENDED) {
      ASSERT_TRUE(WaitForLift(seen));
    }
  }

  // Five good touches; checks the prompts on the way.
  void EnrolOneFinger() {
    for (int capture = 1; capture < 5; ++capture) {
      Finger("down");
      ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_LIFT, capture)) << capture;
      EXPECT_EQ(Prompt(), Key("Fp_SetUp_NoteLift"));
      const std::size_t seen = EnrolEvents().size();
      Finger("up");
      ASSERT_TRUE(WaitForLift(seen));
      EXPECT_EQ(Prompt(), Key("Fp_SetUp_NoteDown"));
    }
    Finger("down");
    ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_ENDED, FP_OUTCOME_ENROLLED));
    Finger("up");
  }

  void Post(platform::UINT message, int code, int value) {
    platform::PostMessage(window().GetHWND(), message, static_cast<platform::WPARAM>(code), value);
    ui().RunPending();
  }

  // No worker may outlive the window and the bridge it works with.
  void TearDown() override {
    bridge().fpRunning.store(0);
    { platform::MutexGuard waitForTheWorker(bridge().workerMutex); }
    SecurityFlowTest::TearDown();
  }
};

TEST_F(FingerprintPagesTest, FiveGoodTouchesEnrolAndSaveAFingerUnderTheDefaultName) {
  const int id = OpenDrive();
  Seed({});
  PassTheCheck(u"Btn_SafeFP_mode", PAGE_SECURITY_ON);  // unlock was on: the check turns it off
  PassTheCheck(u"Btn_SafeFP_mode", PAGE_FP_SETUP);     // and on again, with no finger: page 14
  EXPECT_TRUE(sim().Drive(id)["fp_unlock"].asBool());

  ASSERT_TRUE(ui().Click(u"btn_startAddFP"));
  ASSERT_EQ(window().CurrentPage(), PAGE_FP_ENROL);
  EXPECT_EQ(Prompt(), Key("Fp_SetUp_NoteSensor"));
  ASSERT_NO_FATAL_FAILURE(EnrolOneFinger());
  ASSERT_TRUE(WaitForPage(PAGE_FP_ADDED));

  // Capture, lift, touch: each touch captures once, and the counts rise.
  Events touches;
  for (const auto& e : EnrolEvents()) {
    if (e.first == FP_ENROL_TOUCHED || e.first == FP_ENROL_ENDED) touches.push_back(e);
  }
  EXPECT_EQ(touches, (Events{{FP_ENROL_TOUCHED, 0},
                             {FP_ENROL_TOUCHED, 1},
                             {FP_ENROL_TOUCHED, 2},
                             {FP_ENROL_TOUCHED, 3},
                             {FP_ENROL_TOUCHED, 4},
                             {FP_ENROL_ENDED, FP_OUTCOME_ENROLLED}}));
  EXPECT_EQ(EnrolEvents().back(), std::pair(FP_ENROL_SAVED, 0));
  EXPECT_EQ(ui().Find(u"AddFpi_logo")->GetBkImage(), u"file='fp0.png'");
  EXPECT_EQ(ui().Text(u"FPfail_process"), u"0%");

  ASSERT_TRUE(ui().Click(u"btn_AddFpPass_done"));
  ASSERT_EQ(window().CurrentPage(), PAGE_FP_MANAGE);
  const std::string first = Key("OtherAlert_FpDefaultName") + "1";
  EXPECT_EQ(RowNames(), std::vector<std::string>{first});
  EXPECT_EQ(DriveNames(), std::vector<std::string>{first});
  EXPECT_EQ(SensorIds(id), std::vector<int>{1});
  EXPECT_EQ(RowPart(0, u"delete")->GetUserData().ToUtf8(), first);
}

TEST_F(FingerprintPagesTest, ProgressShowsEverySixthUpdateAndEndsResetOnTheRightPage) {
  OpenDrive();
  window().ShowPage(PAGE_FP_ENROL);
  for (int i = 0; i < 5; ++i) Post(WM_FP_ENROL_EVENT, FP_ENROL_NO_FINGER, 2);
  EXPECT_EQ(ui().Find(u"AddFpi_logo")->GetBkImage(), u"file='fp0.png'");
  EXPECT_EQ(ui().Text(u"FPfail_process"), u"0%");
  Post(WM_FP_ENROL_EVENT, FP_ENROL_NO_FINGER, 2);
  EXPECT_EQ(ui().Find(u"AddFpi_logo")->GetBkImage(), u"file='fp2.png'");
  EXPECT_EQ(ui().Text(u"FPfail_process"), u"42%");
  Post(WM_FP_ENROL_EVENT, FP_ENROL_TOO_SIMILAR, 2);
  EXPECT_EQ(Prompt(), Key("Fp_SetUp_NoteChangePosition"));

  struct Case {
    int code;
    int value;
    int page;
  } const endings[] = {
      {FP_ENROL_ENDED, FP_OUTCOME_STOPPED, PAGE_FP_SETUP},
      {FP_ENROL_ENDED, FP_OUTCOME_FAILED, PAGE_FP_FAILED},
      {FP_ENROL_SAVED, -1, PAGE_FP_FAILED},
      {FP_ENROL_SAVED, 0, PAGE_FP_ADDED},
  };
  for (const Case& c : endings) {
    window().ShowPage(PAGE_FP_ENROL);
    ui().Find(u"AddFpi_logo")->SetBkImage(u"file='fp3.png'");
    Post(WM_FP_ENROL_EVENT, c.code, c.value);
    EXPECT_EQ(window().CurrentPage(), c.page) << c.code << " " << c.value;
    if (c.value == 0 || c.code == FP_ENROL_ENDED) {
      EXPECT_EQ(ui().Find(u"AddFpi_logo")->GetBkImage(), u"file='fp0.png'");
    }
  }
}

TEST_F(FingerprintPagesTest, ASimilarTouchAsksForAnotherPositionAndCancellingStopsTheWorker) {
  const int id = OpenDrive();
  Seed({});
  window().ShowPage(PAGE_FP_SETUP);
  Finger("similarity 600");
  ASSERT_TRUE(ui().Click(u"btn_startAddFP"));
  Finger("down");
  ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_TOO_SIMILAR, 0));
  Finger("up");
  // The refusal took no capture and counted as no failure.
  ASSERT_TRUE(WaitForLift(0));
  for (const auto& e : EnrolEvents()) {
    EXPECT_NE(e.first, FP_ENROL_CAPTURE_FAILED);
    EXPECT_EQ(e.second, 0);
  }

  // Not confirmed: the enrolment goes on.
  ui().OnNextModal(Cancel);
  ASSERT_TRUE(ui().Click(u"btn_cancel_AddFP"));
  EXPECT_EQ(window().CurrentPage(), PAGE_FP_ENROL);
  EXPECT_EQ(bridge().fpRunning.load(), 1);
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Fp_SetUp_CancelAlertContent")});

  ui().OnNextModal(Confirm);
  ASSERT_TRUE(ui().Click(u"btn_Fpback"));
  EXPECT_EQ(window().CurrentPage(), PAGE_FP_SETUP);
  ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_ENDED, FP_OUTCOME_STOPPED));
  EXPECT_EQ(window().CurrentPage(), PAGE_FP_SETUP);
  EXPECT_TRUE(SensorIds(id).empty());
  EXPECT_TRUE(DriveNames().empty());
}

TEST_F(FingerprintPagesTest, FourFailedCapturesInARowShowTheFailurePage) {
  const int id = OpenDrive();
  Seed({});
  // A sensor with no free ID refuses every capture.
  for (int user = 1; user <= 100; ++user) Finger("enrol " + std::to_string(user));
  window().ShowPage(PAGE_FP_SETUP);
  ASSERT_TRUE(ui().Click(u"btn_startAddFP"));
  for (int failure = 1; failure <= 3; ++failure) {
    Finger("down");
    ASSERT_TRUE(RunUntil([&] {
      const Events e = EnrolEvents();
      return std::count(e.begin(), e.end(), std::pair{FP_ENROL_CAPTURE_FAILED, 0}) == failure;
    }));
    const std::size_t seen = EnrolEvents().size();
    Finger("up");
    ASSERT_TRUE(WaitForLift(seen));
    EXPECT_EQ(window().CurrentPage(), PAGE_FP_ENROL);
  }
  ASSERT_NO_FATAL_FAILURE(Touch(FP_ENROL_ENDED, FP_OUTCOME_FAILED));
  ASSERT_TRUE(WaitForPage(PAGE_FP_FAILED));
  EXPECT_TRUE(DriveNames().empty());
  EXPECT_EQ(SensorIds(id).size(), 100u);

  // The failure page's help and back.
  ASSERT_TRUE(ui().Click(u"btn_FpFail_FAQ"));
  EXPECT_EQ(window().CurrentPage(), PAGE_FP_FAQ);
  ASSERT_TRUE(ui().Click(u"btn_FAQ_Cancel"));
  ASSERT_TRUE(ui().Click(u"Btn_FPFail_cencel"));
  EXPECT_EQ(window().CurrentPage(), PAGE_FP_SETUP);
}

TEST_F(FingerprintPagesTest, ASaveIntoAFullTableFailsAndTakesTheFingerOffTheSensor) {
  const int id = OpenDrive();
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back("F" + std::to_string(i));
  Seed(nine);
  window().ShowPage(PAGE_FP_SETUP);
  ASSERT_TRUE(ui().Click(u"btn_startAddFP"));
  ASSERT_EQ(window().CurrentPage(), PAGE_FP_ENROL);
  // Meanwhile the table fills up (records without a finger on the sensor).
  BridgeApi::SymbolBuffer symbol;
  ASSERT_TRUE(bridge().CopySymbol(0, symbol));
  for (int user = 50; user < 55; ++user) {
    FpUser record{};
    record.id = static_cast<std::int8_t>(user);
    SetUserName(&record, "X");
    ASSERT_EQ(AddFingerUser(symbol, record), 0);
  }
  ASSERT_NO_FATAL_FAILURE(EnrolOneFinger());
  ASSERT_TRUE(WaitForPage(PAGE_FP_FAILED));
  EXPECT_EQ(EnrolEvents().back(), std::pair(FP_ENROL_SAVED, -1));
  EXPECT_EQ(SensorIds(id).size(), 9u);  // ID 10 is gone again
}

TEST_F(FingerprintPagesTest, WithTwoDrivesTheFingerIsEnrolledAndRecordedOnTheDriveShown) {
  const int first = sim().Attach("--password abcd1234 --unlocked --letter E");
  const int second =
      sim().Attach("--password abcd1234 --unlocked --letter F --symbol second-drive");
  Open();
  ASSERT_EQ(window().records().size(), 2u);
  const int slot = bridge().FindSymbol("second-drive");
  ASSERT_GT(slot, 0);
  peer().currentDriveIndex() = slot;  // as choosing it in the device list does
  window().ShowPage(PAGE_FP_SETUP);
  ASSERT_TRUE(ui().Click(u"btn_startAddFP"));
  touchedDrive = second;
  ASSERT_NO_FATAL_FAILURE(EnrolOneFinger());
  ASSERT_TRUE(WaitForPage(PAGE_FP_ADDED));

  EXPECT_EQ(SensorIds(second), std::vector<int>{1});
  EXPECT_TRUE(SensorIds(first).empty());
  const auto names = GetFingerList(bridge(), slot);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(std::string(names[0].name), Key("OtherAlert_FpDefaultName") + "1");
  EXPECT_TRUE(GetFingerList(bridge(), bridge().FindSymbol(sim().Drive(first)["symbol"].asCString()))
                  .empty());
}

// Another drive arriving during an enrolment moves the slots: the enrolment
// ends there, and nothing of it reaches the other drive's table. A delete
// whose confirmation is open meanwhile ends unanswered the same way.
TEST_F(FingerprintPagesTest, ADriveArrivingEndsAnEnrolmentOrADeleteOfTheDriveShown) {
  const int other = sim().Attach("--letter F");
  const int shown = sim().Attach("--password abcd1234 --unlocked --letter E --symbol shown-drive");
  // The other drive holds a finger of its own under sensor ID 1.
  BridgeApi::SymbolBuffer otherSymbol = {};
  std::snprintf(otherSymbol, sizeof otherSymbol, "%s", sim().Drive(other)["symbol"].asCString());
  touchedDrive = other;
  Finger("enrol 1");
  FpUser kept{};
  kept.id = 1;
  SetUserName(&kept, "other's finger");
  {
    std::vector<std::unique_ptr<DriveRecord>> records;
    bridge().ListProductDrives(records);
  }
  ASSERT_EQ(AddFingerUser(otherSymbol, kept), 0);
  ASSERT_EQ(sim().Run({"detach", std::to_string(other)}).exit_code, 0);
  Open();
  ASSERT_EQ(window().CurrentPage(), PAGE_HOME);

  window().ShowPage(PAGE_FP_SETUP);
  ASSERT_TRUE(ui().Click(u"btn_startAddFP"));
  touchedDrive = shown;
  for (int capture = 1; capture <= 3; ++capture) {
    ASSERT_NO_FATAL_FAILURE(Touch(FP_ENROL_LIFT, capture));
  }
  ASSERT_EQ(sim().Run({"attach", std::to_string(other)}).exit_code, 0);
  Arrival();
  ASSERT_TRUE(WaitForEnrolEvent(FP_ENROL_ENDED, FP_OUTCOME_STOPPED));
  ui().RunPending();
  EXPECT_NE(window().CurrentPage(), PAGE_FP_ENROL);
  EXPECT_EQ(SensorIds(other), std::vector<int>{1});
  EXPECT_TRUE(SensorIds(shown).empty());
  const auto otherList = GetFingerList(otherSymbol);
  ASSERT_EQ(otherList.size(), 1u);
  EXPECT_EQ(std::string(otherList[0].name), "other's finger");

  // The delete of the other drive's row, answered after the drive shown
  // went away: nothing is deleted.
  peer().currentDriveIndex() = bridge().FindSymbol(otherSymbol);
  window().ShowPage(PAGE_FP_MANAGE);
  ASSERT_EQ(RowNames(), std::vector<std::string>{"other's finger"});
  ui().OnNextModal([&](Driver& d) {
    ASSERT_EQ(sim().Run({"detach", std::to_string(shown)}).exit_code, 0);
    platform::PostMessage(window().GetHWND(), platform::WM_DEVICECHANGE,
                          platform::DBT_DEVICEREMOVECOMPLETE, 0);
    d.RunPending();
    d.Click(u"btn_pop_ok");
  });
  ui().OnNextModal(Confirm);  // the last finger: asked once more
  ClickRow(0, u"delete");
  EXPECT_EQ(SensorIds(other), std::vector<int>{1});
  EXPECT_EQ(GetFingerList(otherSymbol).size(), 1u);
}

TEST_F(FingerprintPagesTest, TenFingerprintsRefuseAnotherEnrolment) {
  OpenDrive();
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("F" + std::to_string(i));
  Seed(ten);
  for (auto [page, start] : {std::pair{PAGE_FP_SETUP, u"btn_startAddFP"},
                             std::pair{PAGE_FP_ADDED, u"btn_AddFpPass_more"}}) {
    window().ShowPage(page);
    ui().OnNextModal(ConfirmOk);
    ASSERT_TRUE(ui().Click(start));
    EXPECT_EQ(window().CurrentPage(), page);
    EXPECT_EQ(bridge().fpRunning.load(), 0);
  }
  EXPECT_EQ(Popups(), std::vector<std::string>(2, Key("Fp_List_AlertErrFpCountOverflow")));
}

TEST_F(FingerprintPagesTest, RenameStoresANewNameAndRefusesATakenOne) {
  OpenDrive();
  Seed({"Thumb", "Index"});
  OpenList();
  ASSERT_EQ(RowNames(), (std::vector<std::string>{"Thumb", "Index"}));

  // The edit opens with its cancel button and "save"; cancelling keeps the
  // name, and a later Return stores nothing of what was typed.
  ClickRow(0, u"modify");
  for (const char16_t* shown : {u"fp_name_edit1", u"btn_editcencel", u"save"}) {
    EXPECT_TRUE(RowPart(0, shown)->IsVisible()) << ui::CDuiString(shown).ToUtf8();
  }
  EXPECT_FALSE(RowPart(0, u"fp_name")->IsVisible());
  EXPECT_FALSE(RowPart(0, u"normal")->IsVisible());
  EXPECT_EQ(RowPart(0, u"save")->GetText().ToUtf8(), Key("Btn_Save"));
  EXPECT_EQ(ui().Focus(), RowPart(0, u"fp_name_edit1"));
  ui().Type(u"Ring");
  ClickRow(0, u"btn_editcencel");
  EXPECT_FALSE(RowPart(0, u"fp_name_edit1")->IsVisible());
  EXPECT_FALSE(RowPart(0, u"btn_editcencel")->IsVisible());
  EXPECT_TRUE(RowPart(0, u"fp_name")->IsVisible());
  ui().Key(platform::VK_RETURN);
  EXPECT_EQ(DriveNames(), (std::vector<std::string>{"Thumb", "Index"}));

  struct Case {
    int row;
    const char16_t* typed;
    bool withReturn;
    const char* refusal;  // the pop-up, or null
    std::vector<std::string> names;
  } const cases[] = {
      {0, u"Middle", false, nullptr, {"Middle", "Index"}},
      {0, u"Index", true, "Fp_List_AlertSameName", {"Middle", "Index"}},
      {1, u"Index", false, "Fp_List_AlertSameName", {"Middle", "Index"}},  // its own name
      {1, u"", true, nullptr, {"Middle", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::CDuiString(c.typed).ToUtf8());
    window().ShowPage(PAGE_FP_MANAGE);
    ClearTrace();
    ClickRow(c.row, u"modify");
    ui().Type(c.typed);
    if (c.refusal) ui().OnNextModal(ConfirmOk);
    if (c.withReturn) {
      ui().Key(platform::VK_RETURN);
    } else {
      ClickRow(c.row, u"save");
    }
    ui().RunPending();
    EXPECT_EQ(Popups(),
              c.refusal ? std::vector<std::string>{Key(c.refusal)} : std::vector<std::string>{});
    EXPECT_EQ(DriveNames(), c.names);
    EXPECT_EQ(RowNames(), c.names);
    // A refusal leaves the edit open; a rename closes it with the new rows.
    EXPECT_EQ(RowPart(c.row, u"fp_name_edit1")->IsVisible(), c.refusal != nullptr);
  }

  // A block that cannot be read: nothing is written, the edit stays open.
  window().ShowPage(PAGE_FP_MANAGE);
  ClearTrace();
  ClickRow(0, u"modify");
  ui().Type(u"Pinky");
  Fail("AP_ReadCustomData_New");
  ui().OnNextModal(ConfirmOk);
  ClickRow(0, u"save");
  Fail("clear");
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Fp_List_AlertRenameErr")});
  EXPECT_EQ(DriveNames(), (std::vector<std::string>{"Middle", ""}));
  EXPECT_TRUE(RowPart(0, u"fp_name_edit1")->IsVisible());
}

// Rows act on their own finger (its sensor id), never on a name: names that
// differ only past what a narrow copy would keep, and equal names (a block
// written elsewhere) alike.
struct RowCase {
  const char* what;
  std::vector<std::string> names;
  bool rename;  // "Ring" for the second row; else its delete
  std::vector<std::pair<int, std::string>> left;
};
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.what; }

class RowIdentityTest : public FingerprintPagesTest,
                        public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowIdentityTest, TheSecondRowActsOnTheSecondFinger) {
  const RowCase& c = GetParam();
  const int id = OpenDrive();
  Seed(c.names);
  OpenList();
  ASSERT_EQ(RowNames(), c.names);
  if (c.rename) {
    ClickRow(1, u"modify");
    ui().Type(u"Ring");
    ClickRow(1, u"save");
  } else {
    ui().OnNextModal(Confirm);
    ClickRow(1, u"delete");
  }
  ui().RunPending();
  std::vector<std::pair<int, std::string>> left;
  for (const FpListItem& item : GetFingerList(bridge(), 0)) left.emplace_back(item.id, item.name);
  EXPECT_EQ(left, c.left);
  std::vector<std::string> names;
  std::vector<int> ids;
  for (const auto& [finger, name] : c.left) {
    ids.push_back(finger);
    names.push_back(name);
  }
  EXPECT_EQ(RowNames(), names);
  EXPECT_EQ(SensorIds(id), ids);
}

const std::string kNine = "一二三四五六七八九";
INSTANTIATE_TEST_SUITE_P(
    Names, RowIdentityTest,
    ::testing::Values(
        RowCase{"DeleteOfTenCharactersAlikeToTheNinth",
                {kNine + "十", kNine + "百"},
                false,
                {{1, kNine + "十"}}},
        RowCase{"DeleteOfTheSameName", {"Thumb", "Thumb"}, false, {{1, "Thumb"}}},
        RowCase{"RenameOfTheSameName", {"Thumb", "Thumb"}, true, {{1, "Thumb"}, {2, "Ring"}}}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.what); });

// The edit takes no more than the drive stores, never half a character, and
// the same-name check sees the names whole.
TEST_F(FingerprintPagesTest, TheNameEditStopsWhereTheStoredNameEnds) {
  OpenDrive();
  const std::string ten = "一二三四五六七八九十";
  Seed({ten, "Thumb"});
  OpenList();
  ASSERT_EQ(RowNames(), (std::vector<std::string>{ten, "Thumb"}));

  struct Case {
    const char16_t* typed;
    std::string kept;
  } const cases[] = {
      {u"一二三四五六七八九十一二三四五六七八九十", "一二三四五六七八九十一二三四"},
      {u"aaaaaaaaaaaaa😀b", "aaaaaaaaaaaaa"},  // the pair would end past the limit
      {u"aaaaaaaaaaaa😀b", "aaaaaaaaaaaa😀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    window().ShowPage(PAGE_FP_MANAGE);
    ClickRow(1, u"modify");
    ui().Type(c.typed);
    EXPECT_EQ(RowPart(1, u"fp_name_edit1")->GetText().ToUtf8(), c.kept);
    ClickRow(1, u"save");
    ui().RunPending();
    EXPECT_EQ(DriveNames(), (std::vector<std::string>{ten, c.kept}));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{ten, c.kept}));
  }

  // The first row's ten characters, whole: taken.
  ClearTrace();
  ClickRow(1, u"modify");
  ui().Type(ui::CDuiString(ten));
  ui().OnNextModal(ConfirmOk);
  ClickRow(1, u"save");
  EXPECT_EQ(Popups(), std::vector<std::string>{Key("Fp_List_AlertSameName")});
  EXPECT_EQ(DriveNames(), (std::vector<std::string>{ten, "aaaaaaaaaaaa😀"}));
}

TEST_F(FingerprintPagesTest, DeleteAsksAndTheLastOneSwitchesFingerprintUnlockOff) {
  const int id = OpenDrive();
  Seed({"Thumb", "Index"});
  OpenList();

  ui().OnNextModal(Cancel);
  ClickRow(0, u"delete");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Thumb", "Index"}));

  // The sensor refuses the erase: the row and the finger stay.
  Fail("AP_SendFingerprint --times 1");
  ui().OnNextModal(Confirm);
  ui().OnNextModal(Confirm);
  ClearTrace();
  ClickRow(0, u"delete");
  EXPECT_EQ(Popups(), (std::vector<std::string>{Key("Fp_List_AlertDelete"), "delete error"}));
  EXPECT_EQ(SensorIds(id), (std::vector<int>{1, 2}));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Thumb", "Index"}));

  ui().OnNextModal(Confirm);
  ClickRow(0, u"delete");
  ui().RunPending();
  EXPECT_EQ(RowNames(), std::vector<std::string>{"Index"});
  EXPECT_EQ(DriveNames(), std::vector<std::string>{"Index"});
  EXPECT_EQ(SensorIds(id), std::vector<int>{2});

  // The last one: asked twice; a cancel of the second question keeps it.
  ui().OnNextModal(Confirm);
  ui().OnNextModal(Cancel);
  ClickRow(0, u"delete");
  EXPECT_EQ(SensorIds(id), std::vector<int>{2});
  ClearTrace();
  ui().OnNextModal(Confirm);
  ui().OnNextModal(Confirm);
  ClickRow(0, u"delete");
  ui().RunPending();
  EXPECT_EQ(Popups(),
            (std::vector<std::string>{Key("Fp_List_AlertDelete"), Key("Fp_List_AlertDeleteLast")}));
  EXPECT_TRUE(SensorIds(id).empty());
  EXPECT_FALSE(sim().Drive(id)["fp_unlock"].asBool());
  EXPECT_EQ(window().CurrentPage(), PAGE_SECURITY_ON);
  EXPECT_TRUE(ui().IsVisible(u"Btn_SafeFP_mode"));
  EXPECT_EQ(ui().Find<ui::CButtonUI>(u"Btn_SafeFP_mode")->GetNormalImage(), u"option_close.png");
}

TEST_F(FingerprintPagesTest, ADriveWithoutASensorNeverShowsAFingerprintControl) {
  const int id = OpenDrive("--no-sensor");
  ASSERT_TRUE(ui().Click(u"Btn_Encrypt"));
  ASSERT_EQ(window().CurrentPage(), PAGE_SECURITY_ON);
  EXPECT_TRUE(ui().IsVisible(u"Btn_SafePwd_mode_n"));
  for (const char16_t* name : {u"Btn_SafeFP_mode", u"btn_manage_fp", u"Btn_SafePwd_mode"}) {
    EXPECT_FALSE(ui().IsVisible(name)) << ui::CDuiString(name).ToUtf8();
  }
  // Locked, it gets the password page.
  CloseWindow();
  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  Open();
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_EQ(bridge().fpRunning.load(), 0);
}

TEST_F(FingerprintPagesTest, TheSettingsPageShowsTheFingerprintGroupForADriveWithASensor) {
  OpenDrive();
  for (bool dark : {false, true}) {
    if (dark) window().ToggleDisplayMode();
    ASSERT_TRUE(ui().Click(u"Btn_Encrypt"));
    ASSERT_EQ(window().CurrentPage(), PAGE_SECURITY_ON);
    EXPECT_FALSE(ui().IsVisible(u"Btn_SafePwd_mode_n"));
    for (const char16_t* name :
         {u"Btn_SafeFP_mode", u"btn_manage_fp", u"Btn_SafePwd_mode", u"btn_manager_changePwd"}) {
      EXPECT_TRUE(ui().IsVisible(name)) << ui::CDuiString(name).ToUtf8();
    }
    EXPECT_EQ(ui().Text(u"Manage_change_pwd").ToUtf8(), Key("Setting_Btn_ChangePwd"));
    EXPECT_EQ(ui().Find<ui::CButtonUI>(u"Btn_SafeFP_mode")->GetNormalImage(),
              dark ? u"option_close_black.png" : u"option_close.png");
    // The switch and the change button of this group work as the plain ones.
    ASSERT_TRUE(ui().Click(u"btn_manager_changePwd"));
    EXPECT_EQ(window().CurrentPage(), PAGE_CHANGE_PWD);
    ASSERT_TRUE(ui().Click(u"cancel_btn"));
    ASSERT_TRUE(ui().Click(u"Btn_SafePwd_mode"));
    EXPECT_EQ(window().CurrentPage(), PAGE_REMOVE_PWD);
    ASSERT_TRUE(ui().Click(u"delete_cancel_btn"));
    ASSERT_TRUE(ui().Click(u"manageback_Setting_btn"));
  }
}

class FingerprintUnlockTest : public FingerprintPagesTest {
 protected:
  // A locked drive that opens with finger 1.
  int OpenLockedDrive() {
    const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
    EXPECT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
    std::vector<std::unique_ptr<DriveRecord>> records;
    bridge().ListProductDrives(records);
    Seed({"Thumb"});
    EXPECT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
    EXPECT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
    Open();
    return id;
  }
  std::u16string Picture() {
    return std::u16string(ui().Find(u"FP_Unlock_log")->GetBkImage().GetData());
  }
};

TEST_F(FingerprintUnlockTest, AMatchingFingerUnlocksAndAStrangerShowsTheErrorPicture) {
  const int id = OpenLockedDrive();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_FP);
  EXPECT_EQ(bridge().fpRunning.load(), 1);
  EXPECT_EQ(Picture(), u"FP_login.png");

  Finger("nomatch");
  ASSERT_TRUE(RunUntil([&] { return Picture() == u"FP_login_Err.png"; }));
  Finger("up");
  ASSERT_TRUE(RunUntil([&] { return Picture() == u"FP_login.png"; }));

  unlockFailures() = security::UnlockFailureCount(4);
  Finger("match 1");
  ASSERT_TRUE(RunUntil([&] { return Picture() == u"FP_login_Pass.png"; }));
  EXPECT_EQ(unlockFailures().count(), 0);
  EXPECT_EQ(peer().pendingOperation(), kPendingUnlock);
  ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
  Finger("up");
  // The recheck leaves the locked pages.
  ui().Advance(std::chrono::milliseconds(5000));
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_EQ(bridge().fpRunning.load(), 0);
}

// The drive a finger opens leaves the bus at once, and its removal may be
// handled before the watch's report of the match or after it. Either way the
// window goes to the wait page and home as soon as the drive is back open,
// never to the page that says no drive is connected; a report handled late
// changes nothing.
TEST_F(FingerprintUnlockTest, AFingerThatOpensTheDriveLeadsThroughTheWaitPageHome) {
  for (const bool removalFirst : {true, false}) {
    SCOPED_TRACE(removalFirst ? "removal first" : "report first");
    const int id = OpenLockedDrive();
    ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_FP);
    // Off the bus long enough for the removal to find no drive.
    ASSERT_EQ(sim().Run("reenumerate-delay 1000").exit_code, 0);
    ClearTrace();
    Finger("match 1");
    ASSERT_TRUE(drivesim::testing::DriveSim::WaitUntil([&] {
      const Json::Value drive = sim().Drive(id);
      return drive["state"].asInt() == kSecurityUnlocked && !drive["present"].asBool();
    }));
    // SendMessage handles the device event ahead of the report in the queue.
    auto deviceEvent = [&](platform::WPARAM event) {
      if (removalFirst) {
        platform::SendMessage(window().GetHWND(), platform::WM_DEVICECHANGE, event, 0);
      } else {
        platform::PostMessage(window().GetHWND(), platform::WM_DEVICECHANGE, event, 0);
        ui().RunPending();
      }
    };
    if (!removalFirst) {
      ASSERT_TRUE(WaitForPage(PAGE_WAIT));
    }
    deviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(window().CurrentPage(), PAGE_WAIT);

    const std::string letter = platform::LetterMapDir() + "/E";
    ASSERT_TRUE(drivesim::testing::DriveSim::WaitUntil([&] {
      const Json::Value drive = sim().Drive(id);
      return drive["present"].asBool() && std::filesystem::is_symlink(letter);
    }));
    uiClock().sleeps.clear();
    deviceEvent(platform::DBT_DEVICEARRIVAL);
    EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
    const std::vector<int>& sleeps = uiClock().sleeps;
    EXPECT_LT(std::accumulate(sleeps.begin(), sleeps.end(), 0), 1500);

    ui().RunPending();
    EXPECT_EQ(window().CurrentPage(), PAGE_HOME);
    const std::vector<int> pages = PagesShown();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), PAGE_DISCONNECTED), 0);
    Finger("up");
    CloseWindow();
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
  }
}

TEST_F(FingerprintUnlockTest, APasswordTypedOnTheFingerprintPageStopsTheWatchFirst) {
  const int id = OpenLockedDrive();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_FP);
  // A wrong password: the watch starts again and the page stays.
  TypeInto(u"FP_login_edit", u"wrong123");
  ASSERT_TRUE(ui().Click(u"FP_login_btn"));
  ASSERT_TRUE(RunUntil([&] { return ui().IsVisible(u"login_FP_tip1"); }));
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_FP);
  EXPECT_EQ(bridge().fpRunning.load(), 1);

  TypeInto(u"FP_login_edit", u"abcd1234");
  ASSERT_TRUE(ui().Click(u"FP_login_btn"));
  EXPECT_EQ(bridge().fpRunning.load(), 0);
  ASSERT_TRUE(WaitForPage(PAGE_WAIT));
  ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
  ui().Advance(std::chrono::milliseconds(5000));
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
}

TEST_F(FingerprintUnlockTest, LeavingTheFingerprintPageEndsTheWatch) {
  OpenLockedDrive();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_FP);
  ASSERT_TRUE(ui().Click(u"FP_lost_passwd_btn"));
  EXPECT_EQ(window().CurrentPage(), PAGE_FORGOT);
  EXPECT_EQ(bridge().fpRunning.load(), 0);
  // Back: the page and its watch again, once.
  ASSERT_TRUE(ui().Click(u"back_Main_btn"));
  EXPECT_EQ(window().CurrentPage(), PAGE_UNLOCK_FP);
  EXPECT_EQ(bridge().fpRunning.load(), 1);
  ASSERT_EQ(sim().Run("detach").exit_code, 0);
  Removal();
  EXPECT_EQ(window().CurrentPage(), PAGE_DISCONNECTED);
  EXPECT_EQ(bridge().fpRunning.load(), 0);
}

}  // namespace
}  // namespace fingerprint::testing
