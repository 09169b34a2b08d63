// Fingerprints in the real client, against an emulated drive with a sensor
// scripted from drivesim: the user enrols a finger through the password
// check and five touches, renames and deletes it; a locked drive with
// fingerprint unlock on opens by finger, or by password after a wrong one;
// a row acts on its own finger.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/testing/client_program_fixture.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_channel.h"
#include "common/bridge/fp_workers.h"

namespace fingerprint::testing {
namespace {

using shell::testing::ReadAll;

class EnrolEndToEndTest : public shell::testing::ClientProgramTest {
 protected:
  void Finger(const std::string& action) {
    ASSERT_EQ(sim().Run("finger " + action).exit_code, 0) << action;
  }
  // The trace line of an enrolment event.
  static std::string EnrolEvent(int code, int value) {
    return "message WM_FP_ENROL_EVENT " + std::to_string(code) + " " + std::to_string(value);
  }
  void PassThePasswordCheck() {
    ASSERT_TRUE(WaitForPage(PAGE_CHECK_PWD));
    TypeAndPressEnter("Check_edit", "abcd1234");
  }
  // From the home page: the list, through the password check.
  void OpenTheList() {
    ClickOn("Btn_Encrypt");
    ClickOn("btn_manage_fp");
    ASSERT_NO_FATAL_FAILURE(PassThePasswordCheck());
    ASSERT_TRUE(WaitForPage(PAGE_FP_MANAGE));
  }
  // From the home page: the list through the password check, one finger
  // enrolled with five touches, back on the list.
  void EnrolOneFinger() {
    ClickOn("Btn_Encrypt");
    ClickOn("btn_manage_fp");
    ASSERT_NO_FATAL_FAILURE(PassThePasswordCheck());
    ASSERT_TRUE(TraceHas("page " + std::to_string(PAGE_FP_MANAGE)));
    ClickOn("btn_AddFP");
    ClickOn("btn_startAddFP");
    ASSERT_TRUE(TraceHas("page " + std::to_string(PAGE_FP_ENROL)));
    for (int capture = 1; capture <= FP_CAPTURES_PER_ENROLMENT; ++capture) {
      Finger("down");
      const bool last = capture == FP_CAPTURES_PER_ENROLMENT;
      ASSERT_TRUE(TraceHas(last ? EnrolEvent(FP_ENROL_ENDED, FP_OUTCOME_ENROLLED)
                                : EnrolEvent(FP_ENROL_LIFT, capture)))
          << capture;
      Finger("up");
      if (!last) {
        ASSERT_TRUE(TraceHas(EnrolEvent(FP_ENROL_NO_FINGER, capture)));
      }
    }
    ASSERT_TRUE(TraceHas(EnrolEvent(FP_ENROL_SAVED, 0)));
    ClickOn("btn_AddFpPass_done");
    ASSERT_TRUE(WaitForPage(PAGE_FP_MANAGE));
  }
  // The visible controls of that name in the main window, in tree order.
  std::vector<Json::Value> VisibleControls(const std::string& name) {
    std::vector<Json::Value> found;
    Json::Value tree;
    Json::CharReaderBuilder reader;
    std::istringstream in(ReadAll(dump()));
    if (!Json::parseFromStream(reader, in, &tree, nullptr)) return found;
    std::function<void(const Json::Value&)> visit = [&](const Json::Value& node) {
      if (node["name"].asString() == name && node["visible"].asBool()) found.push_back(node);
      for (const Json::Value& child : node["children"]) visit(child);
    };
    for (const Json::Value& root : tree["controls"]) visit(root);
    return found;
  }
  std::vector<std::string> VisibleTexts(const std::string& name) {
    std::vector<std::string> texts;
    for (const Json::Value& control : VisibleControls(name))
      texts.push_back(control["text"].asString());
    return texts;
  }
  void ClickAt(const Json::Value& control) {
    const Json::Value& rect = control["rect"];
    XDoTool({"mousemove", std::to_string((rect[0].asInt() + rect[2].asInt()) / 2),
             std::to_string((rect[1].asInt() + rect[3].asInt()) / 2), "click", "1"});
  }
  void Relock(int id) {
    ASSERT_EQ(sim().Run("detach " + std::to_string(id)).exit_code, 0);
    ASSERT_TRUE(WaitForPage(PAGE_DISCONNECTED));
    ASSERT_EQ(sim().Run("attach " + std::to_string(id)).exit_code, 0);
  }
};

TEST_F(EnrolEndToEndTest, TheUserEnrolsAFingerSeesItsRowRenamesAndDeletesIt) {
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  ASSERT_NO_FATAL_FAILURE(EnrolOneFinger());
  EXPECT_EQ(sim().Drive(id)["fingerprints"].size(), 1u);
  ASSERT_TRUE(WaitForText("fp_name", "Fingerprint1"));

  ClickOn("modify");
  ASSERT_TRUE(WaitForVisible("fp_name_edit1"));
  ClickOn("fp_name_edit1");
  Key("ctrl+a");
  Type("Thumb");
  ClickOn("save");
  ASSERT_TRUE(WaitForText("fp_name", "Thumb"));

  // The last finger: asked twice; fingerprint unlock goes off with it.
  ClickOn("delete");
  ASSERT_TRUE(WaitForPopup("Delete this fingerprint?"));
  AnswerPopup(/*confirm=*/true);
  // The second question, not the first one going.
  ASSERT_TRUE(WaitForPopup("This is your last fingerprint."));
  AnswerPopup(/*confirm=*/true);
  ASSERT_TRUE(WaitForPage(PAGE_SECURITY_ON));
  EXPECT_EQ(sim().Drive(id)["fingerprints"].size(), 0u);
  EXPECT_FALSE(sim().Drive(id)["fp_unlock"].asBool());
}

TEST_F(EnrolEndToEndTest, ALockedDriveOpensByFingerOrByPasswordAfterAWrongOne) {
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
  ASSERT_EQ(sim().Run("reenumerate-delay 300").exit_code, 0);
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  ASSERT_NO_FATAL_FAILURE(EnrolOneFinger());
  ClickOn("btn_manageFP_back");
  ASSERT_TRUE(WaitForPage(PAGE_SECURITY_ON));
  ClickOn("Btn_SafeFP_mode");
  ASSERT_NO_FATAL_FAILURE(PassThePasswordCheck());
  ASSERT_TRUE(drivesim::testing::DriveSim::WaitUntil(
      [&] { return sim().Drive(id)["fp_unlock"].asBool(); }));

  // By finger.
  ASSERT_NO_FATAL_FAILURE(Relock(id));
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_FP));
  Finger("match 1");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  Finger("up");
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityUnlocked);

  // By password, after a wrong one.
  ASSERT_NO_FATAL_FAILURE(Relock(id));
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_FP));
  TypeAndPressEnter("FP_login_edit", "wrong-pw");
  ASSERT_TRUE(WaitForText("login_FP_tip1", "Incorrect password"));
  EXPECT_EQ(ShownPage(), PAGE_UNLOCK_FP);
  TypeAndPressEnter("FP_login_edit", "abcd1234");
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), kSecurityUnlocked);
}

// Unplugged in the middle of an enrolment: the enrolment ends with nothing
// stored, and the drive plugged back is shown as it is.
TEST_F(EnrolEndToEndTest, UnpluggedDuringAnEnrolmentAndPluggedBack) {
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  ASSERT_NO_FATAL_FAILURE(OpenTheList());
  ClickOn("btn_AddFP");
  ClickOn("btn_startAddFP");
  ASSERT_TRUE(WaitForPage(PAGE_FP_ENROL));
  Finger("down");
  ASSERT_TRUE(TraceHas(EnrolEvent(FP_ENROL_LIFT, 1)));
  Finger("up");

  ASSERT_EQ(sim().Run("detach " + std::to_string(id)).exit_code, 0);
  ASSERT_TRUE(WaitForPage(PAGE_DISCONNECTED));
  ASSERT_EQ(sim().Run("attach " + std::to_string(id)).exit_code, 0);
  ASSERT_TRUE(WaitForPage(PAGE_UNLOCK_PWD));
  EXPECT_EQ(sim().Drive(id)["fingerprints"].size(), 0u);
  TypeAndPressEnter("login_edit", "abcd1234");
  EXPECT_TRUE(WaitForPage(PAGE_HOME));
}

// Two fingers whose names differ only in their tenth (3-byte) character: the
// list shows both whole, and deleting the second one leaves the first on the
// sensor and in the table.
TEST_F(EnrolEndToEndTest, DeletingTheSecondOfTwoLikeNamedFingersKeepsTheFirst) {
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
  const std::string nine = "一二三四五六七八九";
  {
    // As an earlier enrolment leaves them.
    BridgeApi bridge;
    ASSERT_TRUE(bridge.BindBridgeLibrary(drivesim::testing::DriveSim::LibraryPath()));
    std::vector<std::unique_ptr<DriveRecord>> records;
    bridge.ListProductDrives(records);
    BridgeApi::SymbolBuffer symbol;
    ASSERT_TRUE(bridge.CopySymbol(0, symbol));
    std::int8_t user = 1;
    for (const char* tenth : {"十", "百"}) {
      Finger("enrol " + std::to_string(user));
      FpUser record{};
      record.id = user++;
      SetUserName(&record, nine + tenth);
      ASSERT_EQ(AddFingerUser(symbol, record), 0);
    }
  }
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  ASSERT_NO_FATAL_FAILURE(OpenTheList());
  ASSERT_TRUE(WaitForText("fp_name", nine + "十"));
  const auto rows = VisibleControls("delete");
  ASSERT_EQ(rows.size(), 2u) << ReadAll(dump());
  EXPECT_EQ(VisibleTexts("fp_name"), (std::vector<std::string>{nine + "十", nine + "百"}));

  ClickAt(rows[1]);
  ASSERT_TRUE(WaitForPopup("Delete this fingerprint?"));
  AnswerPopup(/*confirm=*/true);
  ASSERT_TRUE(drivesim::testing::DriveSim::WaitUntil(
      [&] { return sim().Drive(id)["fingerprints"].size() == 1u; }));
  EXPECT_EQ(sim().Drive(id)["fingerprints"][0].asInt(), 1);
  ASSERT_TRUE(drivesim::testing::DriveSim::WaitUntil([&] {
    return VisibleTexts("fp_name") == std::vector<std::string>{nine + "十"};
  })) << ReadAll(dump());
}

}  // namespace
}  // namespace fingerprint::testing
