// The client program on an X server of its own, started where its bundled
// fonts cannot be registered (neither the user's cache nor the temporary
// folder can hold them): the warning box comes up first, and once it is
// confirmed the window opens.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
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
  // A cache "folder" that is a file, and a temporary folder that is missing.
  std::ofstream(dir_ + "/not-a-folder") << "x";
  StartClient({"XDG_CACHE_HOME=" + dir_ + "/not-a-folder", "TMPDIR=" + dir_ + "/missing"});

  const auto text = WaitForControl("msgbox_text", Visible);
  ASSERT_TRUE(text.has_value()) << ReadAll(dump());
  EXPECT_EQ((*text)["text"].asString(), ui::CDuiString(kFontLoadErrorText).ToUtf8());
  ASSERT_NO_FATAL_FAILURE(ClickOn("msgbox_ok"));
  EXPECT_TRUE(WaitForControl("login_edit", Visible).has_value()) << ReadAll(dump());
}

}  // namespace
}  // namespace shell::testing
