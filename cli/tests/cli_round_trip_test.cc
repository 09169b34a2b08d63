// The tool against the emulated drive: in-process through RunCli, and once
// as the real program.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli_app.h"
#include "emulator/testing/drivesim_fixture.h"

namespace {

using drivesim::testing::DriveSim;

// What one in-process run of the tool left behind: its exit code and everything it wrote to
// standard output and standard error.
struct CliResult {
  int code;
  std::string out, err;
};

// Turns the sim's hex text into bytes two digits at a time, so "0aff" gives {10, 255}; a lone
// trailing digit is dropped because the loop needs two digits left.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

class CliRoundTripTest : public drivesim::testing::DriveSimTest {
 protected:
  // Drives come back from a restart at once unless a test sets a delay of its own.
  void SetUp() override { ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0); }

  // No wait for a drive that is not there, unless a test asks for it.
  CliResult Cli(std::vector<std::string> args, const std::string& input = "",
                std::chrono::milliseconds driveWait = std::chrono::milliseconds(0)) {
    // Passwords for --password-stdin come from `input`, one per line; a zero driveWait makes a
    // command that finds no drive give up at once instead of waiting.
    std::istringstream in(input);
    std::ostringstream out, err;
    int code = RunCli(args, in, out, err, driveWait);
    return {code, out.str(), err.str()};
  }

  // Polls the sim until drive `id` reports `state`, for changes that only show once a restart is
  // over.
  bool WaitForState(int id, int state) {
    return DriveSim::WaitUntil([&] { return sim().Drive(id)["state"].asInt() == state; });
  }
};

TEST_F(CliRoundTripTest, SetPasswordWithHintLockAndUnlock) {
  const int id = sim().Attach("--letter E");
  CliResult set = Cli({"--password-stdin", "set-password", "--hint", "my hint"}, "abcd1234\n");
  ASSERT_EQ(set.code, kExitDone) << set.err;
  ASSERT_TRUE(WaitForState(id, 3));

  CliResult wrong = Cli({"--password-stdin", "unlock"}, "wrong123\n");
  EXPECT_EQ(wrong.code, kExitRefused);
  // A refused unlock prints the stored hint on standard error.
  EXPECT_NE(wrong.err.find("Hint: my hint"), std::string::npos) << wrong.err;

  CliResult right = Cli({"--password-stdin", "unlock"}, "abcd1234\n");
  EXPECT_EQ(right.code, kExitDone) << right.err;
  EXPECT_TRUE(WaitForState(id, 2));

  // The hint lands in the drive's 512-byte custom data block as 16-bit units, low byte first, from
  // offset 448, with a zero unit after it. Byte 496 must hold 1, bytes 480 to 495 must be zero,
  // and byte 511 must be the sum of the first 480 bytes modulo 256; a sum of 700, for example,
  // gives 188.
  std::vector<std::uint8_t> block = FromHex(sim().Drive(id)["custom_data"].asString());
  ASSERT_EQ(block.size(), 512u);
  const std::u16string hint = u"my hint";
  for (std::size_t i = 0; i < hint.size(); ++i) {
    EXPECT_EQ(block[448 + 2 * i], hint[i]);
    EXPECT_EQ(block[449 + 2 * i], 0);
  }
  EXPECT_EQ(block[448 + 2 * hint.size()], 0);
  EXPECT_EQ(block[496], 1);
  unsigned sum = 0;
  for (int i = 0; i < 480; ++i) sum += block[i];
  EXPECT_EQ(block[511], sum % 256);
  for (int i = 480; i < 496; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "my hint");
}

TEST_F(CliRoundTripTest, PasswordsAndHintsAreCheckedBeforeTheDriveIsTouched) {
  const int id = sim().Attach();
  struct Case {
    std::vector<std::string> args;
    std::string input;
  } const cases[] = {
      {{"--password-stdin", "set-password"}, "abc\n"},
      {{"--password-stdin", "set-password"}, "has space\n"},
      {{"--password-stdin", "set-password", "--hint", "xabcd1234x"}, "abcd1234\n"},
      {{"--password-stdin", "set-password", "--hint", "ABCD1234"}, "abcd1234\n"},
      {{"--password-stdin", "set-password", "--hint", "a hint far too long"}, "abcd1234\n"},
      {{"--password-stdin", "set-password"}, ""},
  };
  // Each case breaks a rule: three characters, a space, a hint holding the password as it is or in
  // capitals, a 19-character hint, or no password at all. The drive must end as it started, in
  // state 1 with no password set.
  for (const Case& c : cases) {
    CliResult r = Cli(c.args, c.input);
    EXPECT_EQ(r.code, kExitUsage) << c.input;
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), 1);
  EXPECT_FALSE(sim().Drive(id)["password_set"].asBool());
}

TEST_F(CliRoundTripTest, ChangeAndRemovePassword) {
  const int id = sim().Attach("--password abcd1234 --unlocked");
  // change-password reads the old password, then the new one, each on its own line.
  EXPECT_EQ(Cli({"--password-stdin", "change-password"}, "nope1234\nnew12345\n").code,
            kExitRefused);
  CliResult change =
      Cli({"--password-stdin", "change-password", "--hint", "new one"}, "abcd1234\nnew12345\n");
  ASSERT_EQ(change.code, kExitDone) << change.err;
  EXPECT_EQ(Cli({"hint"}).out, "new one\n");

  EXPECT_EQ(Cli({"--password-stdin", "remove-password"}, "abcd1234\n").code, kExitRefused);
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), 2);  // the check changed nothing
  CliResult remove = Cli({"--password-stdin", "remove-password"}, "new12345\n");
  ASSERT_EQ(remove.code, kExitDone) << remove.err;
  // Removing the password brings the drive back to state 1, the state of a drive attached without
  // one.
  EXPECT_TRUE(WaitForState(id, 1));
}

// A drive whose password breaks the rule could not be unlocked again.
TEST_F(CliRoundTripTest, ANewPasswordOutsideTheRuleNeverReachesTheDrive) {
  const int id = sim().Attach("--password abcd1234 --unlocked");
  struct Case {
    const char* next;
    const char* error;
  } const cases[] = {
      {"abc", "4 to 16"},
      {"0123456789abcdefg", "4 to 16"},
      {"new 1234", "printable ASCII"},
  };
  // Each new password follows a correct old one but breaks the rule, so the tool must stop with
  // the usage code and the matching message, and the sim must count no AP_ChangePwd call.
  for (const Case& c : cases) {
    CliResult r =
        Cli({"--password-stdin", "change-password"}, std::string("abcd1234\n") + c.next + "\n");
    EXPECT_EQ(r.code, kExitUsage) << c.next;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(sim().Drive(id)["calls"]["AP_ChangePwd"].asInt(), 0);
  // The old password still opens it, and a 16-character one is taken.
  EXPECT_EQ(Cli({"--password-stdin", "change-password"}, "abcd1234\n0123456789abcdef\n").code,
            kExitDone);
}

// With the custom data read made to fail, both commands that read the block must exit with the
// failure code. Once the failure is cleared, the same command succeeds, which shows that the read
// alone caused the failure.
TEST_F(CliRoundTripTest, AnUnreadableCustomDataBlockIsAFailureNotAnEmptyAnswer) {
  sim().Attach();
  for (const char* command : {"hint", "fingerprints"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(sim().Run("fail AP_ReadCustomData_New").exit_code, 0);
    CliResult r = Cli({command});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.err.find("could not be read"), std::string::npos) << r.err;
    ASSERT_EQ(sim().Run("fail clear").exit_code, 0);
    EXPECT_EQ(Cli({command}).code, kExitDone);
  }
}

// The erase restarts the drive; only that drive, found again by its symbol,
// is partitioned and formatted, however the others sit in the listing.
TEST_F(CliRoundTripTest, EraseAForgottenPasswordTouchesNoOtherDrive) {
  // A 1.5-second re-enumeration delay keeps the erased drive off the bus for a while during the
  // erase.
  ASSERT_EQ(sim().Run("reenumerate-delay 1500").exit_code, 0);
  struct Case {
    int drives;
    int erased;  // 1-based, as --drive takes it
  } const cases[] = {{2, 1}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drives << " drives, erasing drive " << c.erased);
    std::vector<int> ids;
    for (int i = 0; i < c.drives; ++i) {
      // Only the drive to be erased has a password, and each volume gets a file, so the test can
      // see which volumes were wiped.
      ids.push_back(sim().Attach(i + 1 == c.erased ? "--password lost1234" : ""));
      std::ofstream(sim().Drive(ids.back())["volume"].asString() + "/keep.txt") << "data";
    }
    CliResult erase = Cli({"--drive", std::to_string(c.erased), "erase", "--yes"});
    ASSERT_EQ(erase.code, kExitDone) << erase.err;
    for (int i = 0; i < c.drives; ++i) {
      Json::Value drive = sim().Drive(ids[static_cast<std::size_t>(i)]);
      const bool target = i + 1 == c.erased;
      SCOPED_TRACE(target ? "the erased drive" : "another drive");
      // Every drive ends in state 1, but only the target is formatted, partitioned once and loses
      // keep.txt.
      EXPECT_EQ(drive["state"].asInt(), 1);
      if (target) {
        EXPECT_TRUE(drive["formatted"].asBool());
      }
      EXPECT_EQ(drive["calls"]["AP_FormatDisk"].asInt(), target ? 1 : 0);
      EXPECT_EQ(drive["calls"]["AP_DiskPartition"].asInt(), target ? 1 : 0);
      EXPECT_EQ(std::filesystem::exists(drive["volume"].asString() + "/keep.txt"), !target);
    }
    if (!ids.empty()) {
      EXPECT_EQ(sim().Drive(ids[static_cast<std::size_t>(c.erased - 1)])["label"].asString(),
                "ORLU QX500");
    }
    // The sim's detach runs before the next case attaches its own drives.
    ASSERT_EQ(sim().Run("detach").exit_code, 0);
  }
}

TEST_F(CliRoundTripTest, ACommandWaitsForItsDriveToComeBackFromARestart) {
  // The 1.5-second delay is shorter than the 5-second kDriveReappearWait, so an unlock started
  // straight after set-password finds its drive only by waiting.
  ASSERT_EQ(sim().Run("reenumerate-delay 1500").exit_code, 0);
  const int id = sim().Attach();
  ASSERT_EQ(Cli({"--password-stdin", "set-password"}, "abcd1234\n").code, kExitDone);
  // No wait in between: the drive is off the bus for a moment now.
  CliResult unlock = Cli({"--password-stdin", "unlock"}, "abcd1234\n", kDriveReappearWait);
  EXPECT_EQ(unlock.code, kExitDone) << unlock.err;
  EXPECT_TRUE(WaitForState(id, 2));
}

TEST_F(CliRoundTripTest, DriveChoiceListingAndSafeRemoval) {
  EXPECT_EQ(Cli({"status"}).code, kExitNoDrive);
  const int first = sim().Attach("--letter E");
  sim().Attach("--letter F --password abcd1234");
  // The third drive has another product, so the listing and the JSON status show only the first
  // two.
  sim().Attach("--letter G --product OTHER");

  CliResult list = Cli({"list"});
  EXPECT_EQ(list.code, kExitDone);
  EXPECT_NE(list.out.find("1  E:  no password"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2  F:  locked"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("G:"), std::string::npos) << list.out;

  CliResult json = Cli({"status", "--json"});
  Json::Value parsed;
  ASSERT_TRUE(Json::Reader().parse(json.out, parsed)) << json.out;
  EXPECT_EQ(parsed["drives"].size(), 2u);
  EXPECT_EQ(parsed["drives"][1]["state"].asInt(), 3);

  CliResult second = Cli({"--drive", "2", "status"});
  EXPECT_EQ(second.out, "Drive 2 (F:): locked\n");
  // With two drives listed and no --drive, a drive command is a usage error, and so is choosing
  // drive 3, which is not listed; fingerprints on the locked drive 2 still succeeds.
  EXPECT_EQ(Cli({"hint"}).code, kExitUsage);
  EXPECT_EQ(Cli({"--drive", "3", "hint"}).code, kExitUsage);
  EXPECT_EQ(Cli({"--drive", "2", "fingerprints"}).code, kExitDone);

  // While the sim marks the first drive as in use, safe removal fails; once it is free, removal
  // succeeds and no drive is listed afterwards.
  ASSERT_EQ(sim().Run({"in-use", std::to_string(first), "on"}).exit_code, 0);
  EXPECT_EQ(Cli({"safe-remove"}).code, kExitFailed);
  ASSERT_EQ(sim().Run({"in-use", std::to_string(first), "off"}).exit_code, 0);
  EXPECT_EQ(Cli({"safe-remove"}).code, kExitDone);
  EXPECT_EQ(Cli({"list"}).code, kExitNoDrive);
}

TEST_F(CliRoundTripTest, TheProgramReadsItsPasswordFromStandardInput) {
  const int id = sim().Attach("--password abcd1234");
  std::string program = DriveSim::DrivesimPath();
  program = program.substr(0, program.rfind('/')) + "/orlussd-cli";
  // Standard error is merged into the pipe, so the exact output check also shows that reading from
  // standard input writes no prompt.
  std::string command = "printf 'abcd1234\\n' | '" + program + "' --password-stdin unlock 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
  int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_EQ(output, "Unlocked.\n");
  EXPECT_TRUE(WaitForState(id, 2));
}

// Reads what the program writes to the terminal until `text` appears.
bool ReadUntil(int master, const std::string& text, std::string& seen) {
  // Gives up after 20 seconds, or when the terminal reports end of input or an error; polling in
  // 100 ms steps lets the deadline be checked while nothing is written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char chunk[256];
    ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) return false;
    seen.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

TEST_F(CliRoundTripTest, CtrlCAtThePasswordPromptGivesTheTerminalItsEchoBack) {
  sim().Attach("--password abcd1234");
  std::string program = DriveSim::DrivesimPath();
  program = program.substr(0, program.rfind('/')) + "/orlussd-cli";

  // The test plays the user on the master side of a pseudo-terminal, and the program gets the
  // other side as its standard input, output and error.
  int master = -1, terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The pseudo-terminal becomes the program's controlling terminal, so
    // Ctrl-C typed into it reaches the program as SIGINT.
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(terminal, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    close(master);
    execl(program.c_str(), program.c_str(), "unlock", static_cast<char*>(nullptr));
    // If exec fails, the child leaves with 127 through _exit and skips the exit handlers it
    // inherited from the test.
    _exit(127);
  }
  std::string seen;
  bool prompted = ReadUntil(master, "Password: ", seen);
  termios during{};
  // Echo is read while the program waits at the prompt, through the test's own handle on the
  // terminal.
  tcgetattr(terminal, &during);
  const char ctrlC = '\x03';
  if (prompted) {
    EXPECT_EQ(write(master, &ctrlC, 1), 1);
  } else {
    // Without a prompt, the child is killed so that waitpid below cannot hang.
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  termios after{};
  tcgetattr(terminal, &after);
  close(master);
  close(terminal);

  ASSERT_TRUE(prompted) << seen;
  EXPECT_EQ(during.c_lflag & ECHO, 0u);
  ASSERT_TRUE(WIFEXITED(status));
  // The program must end normally with 130, which is 128 plus SIGINT's number 2, and echo must be
  // on again afterwards.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
}

}  // namespace
