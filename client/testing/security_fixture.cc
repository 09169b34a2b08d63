/*
 * Builds the security tests' helpers on the main-window fixture: typing goes through the UI
 * driver, page waits run the window's loop, drive waits poll the emulator, and pop-up texts come
 * from the trace file.
 */
#include "client/testing/security_fixture.h"

#include "client/presentation/language_choice.h"
#include "client/presentation/language_text.h"

namespace security::testing {

void SecurityFlowTest::TypeInto(const char16_t* edit, const char16_t* text) {
  // A failed click ends only this helper, with the edit's name in the message, so nothing is
  // typed.
  ASSERT_TRUE(ui().Click(edit)) << ui::CDuiString(edit).ToUtf8();
  ui().Type(text);
}

bool SecurityFlowTest::WaitForPage(int page) {
  return RunUntil([&] { return window().CurrentPage() == page; });
}

bool SecurityFlowTest::WaitForDriveState(int id, int state) {
  return drivesim::testing::DriveSim::WaitUntil([&] {
    const Json::Value drive = sim().Drive(id);
    // The drive must also be present, so a state read while it is off the bus does not count.
    return drive["present"].asBool() && drive["state"].asInt() == state;
  });
}

int SecurityFlowTest::Calls(int id, const std::string& entry) {
  return sim().Drive(id)["calls"][entry].asInt();
}

std::vector<std::string> SecurityFlowTest::Popups() const {
  std::vector<std::string> texts;
  for (const std::string& line : Trace()) {
    // Only lines starting with "popup " count; "popup Wrong password" yields "Wrong password".
    if (line.rfind("popup ", 0) == 0) texts.push_back(line.substr(6));
  }
  return texts;
}

std::string SecurityFlowTest::Key(std::string_view key) {
  return ui::CDuiString(presentation::GetLanguageText(key, presentation::LanguageFile())).ToUtf8();
}

void SecurityFlowTest::Fail(const std::string& entryAndOptions) {
  // A non-zero exit of the emulator's command fails the test, naming the arguments.
  ASSERT_EQ(sim().Run("fail " + entryAndOptions).exit_code, 0) << entryAndOptions;
}

}  // namespace security::testing
