// The client program on an X server of its own, started where its bundled
// fonts cannot be registered (the temporary folder they go to is missing):
// the warning box comes up first, and once it is confirmed the window opens.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <string>

#include "client/resources/fonts/font_registration.h"
#include "client/shell/tests/client_program_fixture.h"
#include "toolkit/dui_string.h"
#include "toolkit/tests/x_server.h"

namespace shell::testing {
namespace {

using FontWarningEndToEndTest = ClientProgramTest;

bool Visible(const Json::Value& control) { return control["visible"].asBool(); }

TEST_F(FontWarningEndToEndTest, FontsThatCannotBeRegisteredAreSaidBeforeTheWindowOpens) {
  toolkit::testing::XServer server;
  ASSERT_FALSE(server.Display().empty()) << server.Error();
  const std::string display = server.Display();
  sim().Attach("--password abcd1234 --letter E");
  setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
  StartClient(display);
  unsetenv("TMPDIR");

  const auto text = WaitForControl("msgbox_text", Visible);
  ASSERT_TRUE(text.has_value()) << ReadAll(dump());
  EXPECT_EQ((*text)["text"].asString(), ui::CDuiString(kFontLoadErrorText).ToUtf8());
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "msgbox_ok"));
  EXPECT_TRUE(WaitForControl("login_edit", Visible).has_value()) << ReadAll(dump());
}

}  // namespace
}  // namespace shell::testing
