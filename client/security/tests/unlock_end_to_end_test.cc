// The client program itself on an X server of its own, against a locked
// emulated drive: the user clicks into the password edit, types a wrong
// password and Enter, then the right one and Enter. The drive ends unlocked
// and the window shows the home page.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "client/shell/tests/client_program_fixture.h"
#include "toolkit/tests/x_server.h"

namespace security::testing {
namespace {

using drivesim::testing::DriveSim;
using shell::testing::ReadAll;

using UnlockEndToEndTest = shell::testing::ClientProgramTest;

TEST_F(UnlockEndToEndTest, TheUserUnlocksTheDriveFromTheWindowWithTheKeyboard) {
  toolkit::testing::XServer server;
  ASSERT_FALSE(server.Display().empty()) << server.Error();
  const std::string display = server.Display();
  const int id = sim().Attach("--password abcd1234 --letter E");
  StartClient(display);

  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "login_edit"));

  XDoTool(display, {"type", "--delay", "30", "wrong-pw"});
  XDoTool(display, {"key", "Return"});
  ASSERT_TRUE(TraceHas("message WM_LOGIN_FAILED 0 0"));
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), 3);

  XDoTool(display, {"type", "--delay", "30", "abcd1234"});
  XDoTool(display, {"key", "Return"});
  ASSERT_TRUE(DriveSim::WaitUntil([&] {
    const Json::Value drive = sim().Drive(id);
    return drive["present"].asBool() && drive["state"].asInt() == 2;
  }));
  EXPECT_EQ(sim().Drive(id)["calls"]["AP_Login"].asInt(), 2);
  const auto home =
      WaitForControl("page_home", [](const Json::Value& c) { return c["visible"].asBool(); });
  EXPECT_TRUE(home.has_value()) << ReadAll(dump());
}

}  // namespace
}  // namespace security::testing
