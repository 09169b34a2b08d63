// Closing the real client the ways a person and a desktop close it (Alt+F4,
// the close button, the end of the session) on the pages a person reaches
// and with a pop-up open: it always ends by itself with exit code 0.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <ostream>
#include <string>

#include "client/testing/client_program_fixture.h"

namespace shell::testing {
namespace {

using drivesim::testing::DriveSim;

enum class Closing { kAltF4, kCloseButton, kEndOfSession };

struct ClosingCase;
void PrintTo(const ClosingCase& c, std::ostream* out);

struct ClosingCase {
  const char* name;
  const char* driveOptions;  // nullptr: no drive
  // Brings the window where the case closes it.
  std::function<void(ClientProgramTest&)> reach;
  int page;  // the page the window shows then, or -1 with a pop-up open
  Closing closing;
};

class ClosingEndToEndTest : public ClientProgramTest,
                            public ::testing::WithParamInterface<ClosingCase> {
 public:
  // Made public for the table's steps.
  using ClientProgramTest::AnswerPopup;
  using ClientProgramTest::ClickOn;
  using ClientProgramTest::Key;
  using ClientProgramTest::TypeAndPressEnter;
  using ClientProgramTest::WaitForLoginFailures;
  using ClientProgramTest::WaitForPage;
  using ClientProgramTest::WaitForPopup;
  drivesim::testing::DriveSim& drives() { return sim(); }
};

void PrintTo(const ClosingCase& c, std::ostream* out) { *out << c.name; }

void Nothing(ClientProgramTest&) {}

const ClosingCase kCases[] = {
    {"NoDriveBySessionEnd", nullptr, Nothing, PAGE_DISCONNECTED, Closing::kEndOfSession},
    {"UnlockPageByAltF4", "--password abcd1234", Nothing, PAGE_UNLOCK_PWD, Closing::kAltF4},
    {"HomePageByCloseButton", "", Nothing, PAGE_HOME, Closing::kCloseButton},
    {"SettingsPageByAltF4", "",
     [](ClientProgramTest& t) { static_cast<ClosingEndToEndTest&>(t).ClickOn("Btn_Encrypt"); },
     PAGE_SECURITY_OFF, Closing::kAltF4},
    {"AfterTheMenuSwitchedTheModeByAltF4", "",
     [](ClientProgramTest& t) {
       auto& test = static_cast<ClosingEndToEndTest&>(t);
       test.ClickOn("aboutbtn");
       test.ClickOn("Menu_Test4");
     },
     PAGE_HOME, Closing::kAltF4},
    {"AboutPageByCloseButton", "",
     [](ClientProgramTest& t) {
       auto& test = static_cast<ClosingEndToEndTest&>(t);
       test.ClickOn("aboutbtn");
       test.ClickOn("Menu_Test1");
     },
     PAGE_ABOUT, Closing::kCloseButton},
    {"SafeRemovalPopUpBySessionEnd", "",
     [](ClientProgramTest& t) {
       auto& test = static_cast<ClosingEndToEndTest&>(t);
       test.ClickOn("safeRemove");
       ASSERT_TRUE(test.WaitForPopup("safely remove"));
     },
     -1, Closing::kEndOfSession},
    {"DriveInUsePopUpBySessionEnd", "",
     [](ClientProgramTest& t) {
       auto& test = static_cast<ClosingEndToEndTest&>(t);
       ASSERT_EQ(test.drives().Run("in-use 1 on").exit_code, 0);
       test.ClickOn("safeRemove");
       ASSERT_TRUE(test.WaitForPopup("in use"));
     },
     -1, Closing::kEndOfSession},
    {"TooManyFailuresPopUpBySessionEnd", "--password abcd1234",
     [](ClientProgramTest& t) {
       auto& test = static_cast<ClosingEndToEndTest&>(t);
       for (int attempt = 1; attempt <= 11; ++attempt) {
         test.TypeAndPressEnter("login_edit", "wrong-" + std::to_string(attempt));
         // The window has taken the refusal (and emptied the edit) before the next.
         if (attempt < 11) {
           ASSERT_TRUE(test.WaitForLoginFailures(attempt));
         }
       }
       ASSERT_TRUE(test.WaitForPopup("too many times"));
     },
     -1, Closing::kEndOfSession},
    {"ThirdDriveRefusalPopUpBySessionEnd", "",
     [](ClientProgramTest& t) {
       auto& test = static_cast<ClosingEndToEndTest&>(t);
       test.drives().Attach("--letter F");
       test.drives().Attach("--letter G");
       ASSERT_TRUE(test.WaitForPopup("More than one"));
     },
     -1, Closing::kEndOfSession},
};

TEST_P(ClosingEndToEndTest, TheClientEndsCleanly) {
  const ClosingCase& c = GetParam();
  if (c.driveOptions) sim().Attach(std::string(c.driveOptions) + " --letter E");
  StartClient();
  const int first = c.driveOptions == nullptr ? PAGE_DISCONNECTED
                    : std::string(c.driveOptions).find("--password") != std::string::npos
                        ? PAGE_UNLOCK_PWD
                        : PAGE_HOME;
  ASSERT_TRUE(WaitForPage(first));
  ASSERT_NO_FATAL_FAILURE(c.reach(*this));
  if (c.page >= 0) {
    ASSERT_TRUE(WaitForPage(c.page)) << ShownPage();
  }

  switch (c.closing) {
    case Closing::kAltF4:
      Key("alt+F4");
      break;
    case Closing::kCloseButton:
      ClickOn("closebtn");
      break;
    case Closing::kEndOfSession:
      Signal(SIGTERM);
      break;
  }
  ExpectCleanExit(WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using LeftAloneEndToEndTest = ClientProgramTest;

// The drive is removed safely and the user walks away with its pop-up still
// open: after 32 seconds without a drive the client says it closes, and
// does, the first pop-up going as cancelled.
TEST_F(LeftAloneEndToEndTest, WithoutADriveTheClientSaysSoAndEndsEvenOverAPopUp) {
  const int id = sim().Attach("--letter E");
  StartClient();
  ASSERT_TRUE(WaitForPage(PAGE_HOME));
  ClickOn("safeRemove");
  ASSERT_TRUE(WaitForPopup("safely remove"));
  EXPECT_FALSE(sim().Drive(id)["attached"].asBool());

  ASSERT_TRUE(DriveSim::WaitUntil(
      [&] {
        return TraceCount("popup " + std::string("No ORLU SSD has been connected for some time. "
                                                 "The application will now close.")) > 0;
      },
      std::chrono::seconds(60)));
  ASSERT_TRUE(WaitForPopup("will now close"));
  AnswerPopup(/*confirm=*/true);
  ExpectCleanExit(WaitForExit());
}

// One drive at a time: two listed drives already get the refusal (each
// gets a device item, and a second item refuses); cancelling it leaves the
// client on the no-drive page, and confirming the refusal of a third ends
// the client with its own exit code.
TEST_F(LeftAloneEndToEndTest, TwoDrivesAreRefusedAndConfirmingEndsTheClient) {
  sim().Attach("--letter E");
  sim().Attach("--password abcd1234 --letter F");
  StartClient();
  ASSERT_TRUE(WaitForPopup("More than one"));
  AnswerPopup(/*confirm=*/false);
  ASSERT_TRUE(WaitForPage(PAGE_DISCONNECTED));

  sim().Attach("--letter G");
  ASSERT_TRUE(WaitForPopup("More than one"));
  AnswerPopup(/*confirm=*/true);
  const std::optional<int> status = WaitForExit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << ClientOutput();
  EXPECT_EQ(WEXITSTATUS(*status), 255);  // -1
}

}  // namespace
}  // namespace shell::testing
