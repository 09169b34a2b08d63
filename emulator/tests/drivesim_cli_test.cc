// The drivesim command: exit codes, scripted faults and call counts, and two
// processes working on the same drive.
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

#include "emulator/tests/bridge_test_support.h"

namespace drivesim::testing {
namespace {

// One drivesim command line and the exit code it must end with; the cases below use 0 for success,
// 2 for a command that is malformed or misspelt, and 1 for a well-formed command that is refused.
struct ExitCase {
  const char* args;
  int exit_code;
};

// Found by gtest through argument lookup, so a failing case is shown as the command and its
// expected code instead of raw bytes.
void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << "drivesim " << c.args << " exits " << c.exit_code;
}

class ExitCodeTest : public DriveSimTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodeTest, ReportsUsageRefusalAndSuccessApart) {
  // A drive is attached first, so commands that name drive 1 or letter E meet an existing drive
  // and the cases with 99 meet none.
  sim().Attach("--letter E");
  const CommandResult result = sim().Run(GetParam().args);
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << GetParam().args << "\n" << result.err;
  // Any nonzero exit must come with a message on stderr, so neither a usage error nor a refusal is
  // silent.
  if (result.exit_code != 0) {
    EXPECT_FALSE(result.err.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ExitCodeTest,
    ::testing::Values(ExitCase{"start", 0}, ExitCase{"status", 0}, ExitCase{"status --json", 0},
                      ExitCase{"detach 1", 0}, ExitCase{"in-use 1 on", 0},
                      ExitCase{"finger down", 0}, ExitCase{"fail AP_Login --times 2", 0},
                      ExitCase{"fail clear", 0}, ExitCase{"reenumerate-delay 0", 0},
                      ExitCase{"", 2}, ExitCase{"bogus", 2}, ExitCase{"status --xml", 2},
                      ExitCase{"attach --size", 2}, ExitCase{"attach --size 10 --volume /tmp/x", 2},
                      ExitCase{"attach --unlocked", 2}, ExitCase{"attach --colour red", 2},
                      ExitCase{"detach one", 2}, ExitCase{"fail AP_Login --times 0", 2},
                      ExitCase{"in-use 1 maybe", 2}, ExitCase{"reenumerate-delay -5", 2},
                      ExitCase{"finger wiggle", 2}, ExitCase{"finger match", 2},
                      ExitCase{"detach 99", 1}, ExitCase{"attach 1", 1}, ExitCase{"attach 99", 1},
                      ExitCase{"attach --letter E", 1}, ExitCase{"attach --letter 7", 1},
                      ExitCase{"fail NoSuchEntry", 1}, ExitCase{"in-use 99 on", 1},
                      ExitCase{"finger match 3", 1}, ExitCase{"finger down --drive 99", 1}),
    [](const ::testing::TestParamInfo<ExitCase>& info) {
      // The index prefix keeps names unique and valid: "status --json" at index 2 becomes
      // "2_status___json", and the empty command at index 9 becomes just "9_".
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.args; *c; ++c) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

TEST_F(BridgeTest, ScriptedFaultsFailTheNextCallsThenStop) {
  const int id = sim().Attach("--password abcd");
  Symbol symbol = OnlySymbol();
  ASSERT_EQ(sim().Run("fail AP_Login --times 2").exit_code, 0);
  auto password = PasswordBuffer("abcd");
  // Both scripted failures make a login with the right password return 0, and the drive's state
  // stays what it was before any login.
  EXPECT_EQ(lib.AP_Login(symbol.get(), password.data(), 1), 0);
  EXPECT_EQ(lib.AP_Login(symbol.get(), password.data(), 1), 0);
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), 3);
  EXPECT_EQ(lib.AP_Login(symbol.get(), password.data(), 1), 1);
  // The count includes the two calls the fault failed, so faults still pass through the daemon's
  // call accounting.
  EXPECT_EQ(sim().Drive(id)["calls"]["AP_Login"].asInt(), 3);
}

TEST_F(BridgeTest, FaultWithoutCountLastsUntilCleared) {
  sim().Attach();
  Symbol symbol = OnlySymbol();
  // Without --times the faults stay on: three rounds in a row fail, and a failing GetUsbIdList
  // shows up as an empty listing.
  ASSERT_EQ(sim().Run("fail JMSafeRemoveEx").exit_code, 0);
  ASSERT_EQ(sim().Run("fail GetUsbIdList").exit_code, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lib.JMSafeRemoveEx(symbol.get()), -1);
    EXPECT_TRUE(ListSymbols().empty());
  }
  // Clearing removes both faults at once: the drive is listed again and safe removal returns a
  // positive value.
  ASSERT_EQ(sim().Run("fail clear").exit_code, 0);
  EXPECT_EQ(ListSymbols().size(), 1u);
  EXPECT_GT(lib.JMSafeRemoveEx(symbol.get()), 0);
}

TEST_F(BridgeTest, AnotherProcessSeesTheSameDrive) {
  const int id = sim().Attach("--password abcd");
  Symbol symbol = OnlySymbol();
  // The child inherits the parent's symbol through fork but loads its own library, so it talks to
  // the daemon as a separate client.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A second client process unlocks the drive through its own library.
    BridgeLibrary other(DriveSim::LibraryPath());
    auto password = PasswordBuffer("abcd");
    ::_exit(other.ok() && other.AP_Login(symbol.get(), password.data(), 1) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(WaitForDrives(1));
  // The child's single login is visible to the parent and is counted once by the daemon.
  EXPECT_EQ(SecurityState(symbol), 2);
  EXPECT_EQ(sim().Drive(id)["calls"]["AP_Login"].asInt(), 1);
}

}  // namespace
}  // namespace drivesim::testing
