// The client program on an X server of its own, against an unlocked
// emulated drive with a fingerprint sensor: the user opens the fingerprint
// list through the password check, starts an enrolment and touches the
// sensor five times (scripted from drivesim); the new finger's row shows.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "client/shell/tests/client_program_fixture.h"

namespace fingerprint::testing {
namespace {

using shell::testing::ReadAll;

class EnrolEndToEndTest : public shell::testing::ClientProgramTest {
 protected:
  void Finger(const std::string& action) {
    ASSERT_EQ(sim().Run("finger " + action).exit_code, 0) << action;
  }
};

TEST_F(EnrolEndToEndTest, TheUserEnrolsAFingerFromTheWindowAndSeesItsRow) {
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
  StartClient();

  ASSERT_NO_FATAL_FAILURE(ClickOn("Btn_Encrypt"));
  ASSERT_NO_FATAL_FAILURE(ClickOn("btn_manage_fp"));
  ASSERT_NO_FATAL_FAILURE(ClickOn("Check_edit"));
  Type("abcd1234");
  Key("Return");
  ASSERT_TRUE(TraceHas("page 3"));
  ASSERT_NO_FATAL_FAILURE(ClickOn("btn_AddFP"));
  ASSERT_NO_FATAL_FAILURE(ClickOn("btn_startAddFP"));
  ASSERT_TRUE(TraceHas("page 15"));

  for (int capture = 1; capture <= 5; ++capture) {
    Finger("down");
    const std::string reply = capture < 5 ? "3 " + std::to_string(capture) : "5 0";
    ASSERT_TRUE(TraceHas("message WM_FP_ENROL_EVENT " + reply)) << capture;
    Finger("up");
    if (capture < 5) {
      ASSERT_TRUE(TraceHas("message WM_FP_ENROL_EVENT 1 " + std::to_string(capture)));
    }
  }
  ASSERT_TRUE(TraceHas("message WM_FP_ENROL_EVENT 16 0"));
  ASSERT_NO_FATAL_FAILURE(ClickOn("btn_AddFpPass_done"));
  ASSERT_TRUE(TraceHas("page 3"));
  EXPECT_EQ(sim().Drive(id)["fingerprints"].size(), 1u);

  // The rows are built after the list page is selected; the window's dump
  // shows them from the next selection of the page on.
  ASSERT_NO_FATAL_FAILURE(ClickOn("btn_AddFP"));
  ASSERT_NO_FATAL_FAILURE(ClickOn("btn_AddFpback"));
  const auto row = WaitForControl("fp_name", [](const Json::Value& c) {
    return c["visible"].asBool() && c["text"].asString() == "Fingerprint1";
  });
  EXPECT_TRUE(row.has_value()) << ReadAll(dump());
}

}  // namespace
}  // namespace fingerprint::testing
