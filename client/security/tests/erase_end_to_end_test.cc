// The client program itself on an X server of its own, against locked
// emulated drives whose password is forgotten: the user goes from the unlock
// page to the warning page and confirms the erase. The drive restarts after
// the erase quickly, slowly or not at all; the client formats it once it is
// back, says so when it never comes, and does not close for lack of a drive
// while it waits. A drive left erased but unformatted is formatted when the
// user says so.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>

#include "client/testing/client_program_fixture.h"

namespace security::testing {
namespace {

using drivesim::testing::DriveSim;
using shell::testing::ReadAll;
using std::chrono::seconds;

bool Visible(const Json::Value& control) { return control["visible"].asBool(); }
int Calls(const Json::Value& drive, const char* entry) { return drive["calls"][entry].asInt(); }
bool Enabled(const Json::Value& control) {
  return control["visible"].asBool() && control["enabled"].asBool();
}

class EraseEndToEndTest : public shell::testing::ClientProgramTest {
 protected:
  void SetUp() override {
    ClientProgramTest::SetUp();
    // The update check before the no-drive watch ends at once.
    const std::string config = dir_ + "/ORLUSSD.ini";
    std::ofstream(config) << "[Update]\nHost=127.0.0.1\nPort=1\nTimeoutSeconds=1\n";
    setenv("ORLUSSD_CONFIG", config.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ORLUSSD_CONFIG");
    ClientProgramTest::TearDown();
  }

  bool WaitForTraceCount(const std::string& line, int count, seconds limit) {
    return DriveSim::WaitUntil([&] { return TraceCount(line) >= count; }, limit);
  }
  bool ClientRuns() { return ::waitpid(client_, nullptr, WNOHANG) == 0; }

  // The client on a locked drive that, once erased, does not come back by
  // itself; the erase started and the drive gone.
  void StartAnEraseWhoseDriveStaysAway(int id) {
    ASSERT_EQ(sim().Run("reenumerate-delay 600000").exit_code, 0);
    StartClient();
    ASSERT_TRUE(WaitForControl("login_edit", Visible)) << ReadAll(dump());
    ASSERT_NO_FATAL_FAILURE(ConfirmErase());
    ASSERT_TRUE(DriveSim::WaitUntil([&] { return !sim().Drive(id)["present"].asBool(); }));
  }

  // From the unlock page through the forgotten-password and warning pages to
  // a started erase.
  void ConfirmErase() {
    ASSERT_NO_FATAL_FAILURE(ClickOn("lost_passwd_btn"));
    ASSERT_NO_FATAL_FAILURE(ClickOn("formatting_btn"));
    ASSERT_TRUE(WaitForControl("warning_btn", Enabled)) << ReadAll(dump());
    ASSERT_NO_FATAL_FAILURE(ClickOn("warning_btn"));
  }
};

TEST_F(EraseEndToEndTest, TheErasedDriveIsFormattedWhetherItComesBackQuicklyOrSlowly) {
  StartClient();

  int erases = 0;
  for (const int delayMs : {100, 2500}) {
    SCOPED_TRACE(::testing::Message() << delayMs << " ms");
    ASSERT_EQ(sim().Run({"reenumerate-delay", std::to_string(delayMs)}).exit_code, 0);
    const int id = sim().Attach("--password abcd1234 --letter E");
    ASSERT_TRUE(WaitForControl("login_edit", Visible)) << ReadAll(dump());
    ASSERT_NO_FATAL_FAILURE(ConfirmErase());
    ++erases;
    ASSERT_TRUE(WaitForTraceCount("message WM_FORMAT_DONE 0 0", erases, seconds(30)))
        << ReadAll(dir_ + "/trace.txt");
    EXPECT_EQ(TraceCount("message WM_FORMAT_FAILED 0 0"), 0);
    const Json::Value drive = sim().Drive(id);
    EXPECT_EQ(drive["state"].asInt(), kSecurityNoPassword);
    EXPECT_TRUE(drive["formatted"].asBool());
    EXPECT_EQ(drive["label"].asString(), "ORLU QX500");
    EXPECT_TRUE(WaitForControl("page_home", Visible)) << ReadAll(dump());
    ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  }
}

// The run waits a minute for the drive, the client closes after 32 seconds
// without one: the wait wins, and its failure is said.
TEST_F(EraseEndToEndTest, ADriveThatNeverComesBackIsReportedAndTheClientStaysMeanwhile) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  ASSERT_NO_FATAL_FAILURE(StartAnEraseWhoseDriveStaysAway(id));

  // Past the auto-exit's 32 seconds without a drive: the client is still
  // there, with no notice of its end.
  EXPECT_FALSE(DriveSim::WaitUntil([&] { return !ClientRuns(); }, seconds(35)));
  EXPECT_EQ(TraceCount("message WM_AUTO_EXIT 0 0"), 0) << ReadAll(dir_ + "/trace.txt");

  // Erased by then, and not there to format.
  const std::string failed =
      "popup The drive was erased, but it could not be formatted. Reconnect it to format it.";
  ASSERT_TRUE(WaitForTraceCount(failed, 1, seconds(40))) << ReadAll(dir_ + "/trace.txt");
  ASSERT_NO_FATAL_FAILURE(ClickOn("btn_pop_ok1"));
  EXPECT_TRUE(WaitForTraceCount("popup-result 1", 1, seconds(10)));
  EXPECT_TRUE(ClientRuns());
}

// Unplugged while the erase waits for the drive to restart, and plugged back:
// the drive that comes back is the one erased, and it is formatted.
TEST_F(EraseEndToEndTest, UnpluggedWhileTheEraseWaitsAndPluggedBack) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  ASSERT_NO_FATAL_FAILURE(StartAnEraseWhoseDriveStaysAway(id));
  ASSERT_TRUE(WaitForPage(PAGE_WAIT));

  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  ASSERT_TRUE(WaitForTraceCount("message WM_FORMAT_DONE 0 0", 1, seconds(30)))
      << ReadAll(dir_ + "/trace.txt");
  EXPECT_TRUE(sim().Drive(id)["formatted"].asBool());
  EXPECT_TRUE(WaitForPage(PAGE_HOME));
}

}  // namespace
// The format after the erase fails: the window says the drive is erased but
// not formatted and offers to format it. Declined, the drive stays as it is
// until it is plugged in again; then it is asked about again and, confirmed,
// formatted.
TEST_F(EraseEndToEndTest, ADriveTheFormatFailedOnIsFormattedWhenTheUserSaysSo) {
  const int id = sim().Attach("--password abcd1234 --letter E");
  ASSERT_EQ(sim().Run("reenumerate-delay 100").exit_code, 0);
  ASSERT_EQ(sim().Run("fail AP_FormatDisk --times 1").exit_code, 0);
  StartClient();
  ASSERT_TRUE(WaitForControl("login_edit", Visible)) << ReadAll(dump());
  ASSERT_NO_FATAL_FAILURE(ConfirmErase());
  ASSERT_TRUE(WaitForPopup("The drive was erased, but it could not be formatted. Format it now?"))
      << ReadAll(trace());
  ASSERT_NO_FATAL_FAILURE(AnswerPopup(false));
  ASSERT_TRUE(WaitForPage(PAGE_HOME)) << ReadAll(dump());
  EXPECT_FALSE(sim().Drive(id)["formatted"].asBool());
  EXPECT_EQ(TraceCount("message WM_FORMAT_DONE 0 0"), 0);

  ASSERT_EQ(sim().Run({"detach", std::to_string(id)}).exit_code, 0);
  ASSERT_TRUE(WaitForPage(PAGE_DISCONNECTED)) << ReadAll(dump());
  ASSERT_EQ(sim().Run({"attach", std::to_string(id)}).exit_code, 0);
  ASSERT_TRUE(WaitForPopup("This drive has been erased but not formatted. Format it now?"))
      << ReadAll(trace());
  ASSERT_NO_FATAL_FAILURE(AnswerPopup(true));
  ASSERT_TRUE(WaitForTraceCount("message WM_FORMAT_DONE 0 0", 1, seconds(30))) << ReadAll(trace());
  const Json::Value drive = sim().Drive(id);
  EXPECT_TRUE(drive["formatted"].asBool());
  EXPECT_EQ(drive["label"].asString(), "ORLU QX500");
  EXPECT_EQ(Calls(drive, "AP_EraseSecurityInfo"), 1);
  EXPECT_TRUE(WaitForPage(PAGE_HOME)) << ReadAll(dump());
}

}  // namespace security::testing
