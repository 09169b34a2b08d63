// The client program on an X server of its own, started where its bundled
// fonts cannot be registered (the temporary folder they go to is missing):
// the warning box comes up first, and once it is confirmed the window opens.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "client/resources/fonts/font_registration.h"
#include "client/testing/client_program_fixture.h"
#include "toolkit/dui_string.h"

namespace shell::testing {
namespace {

using FontWarningEndToEndTest = ClientProgramTest;

bool Visible(const Json::Value& control) { return control["visible"].asBool(); }

TEST_F(FontWarningEndToEndTest, FontsThatCannotBeRegisteredAreSaidBeforeTheWindowOpens) {
  sim().Attach("--password abcd1234 --letter E");
  StartClient({"TMPDIR=" + dir_ + "/missing"});

  const auto text = WaitForControl("msgbox_text", Visible);
  ASSERT_TRUE(text.has_value()) << ReadAll(dump());
  EXPECT_EQ((*text)["text"].asString(), ui::CDuiString(kFontLoadErrorText).ToUtf8());
  ASSERT_NO_FATAL_FAILURE(ClickOn("msgbox_ok"));
  EXPECT_TRUE(WaitForControl("login_edit", Visible).has_value()) << ReadAll(dump());
}

}  // namespace
}  // namespace shell::testing
