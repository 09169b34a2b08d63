// Password commands of the emulated drive through the bridge library: the
// security status bytes, set, change, login, both erases, and re-enumeration.
#include <filesystem>
#include <fstream>
#include <ostream>

#include "emulator/tests/bridge_test_support.h"

namespace drivesim::testing {
namespace {

namespace fs = std::filesystem;

// Drives the password commands of emulated drives through the bridge library and checks the state
// afterwards, both as the library reports it and as the emulator records it. Two parameterized
// suites do most of the work. StatusCase rows map attach options to the expected status bytes and
// state number, and CommandCase rows pair one command with its expected result, its state
// afterwards and the password still in force. The Login, Change and Set helpers pack passwords
// into the 32-byte buffer or the 64-byte old/new block before calling the library. Separate tests
// cover re-enumeration after login, set followed by chip reset, detach and attach, erasing data,
// and keeping passwords out of state.json.
struct StatusCase {
  const char* name;
  const char* attach_options;
  unsigned char byte1;
  unsigned char byte2;
  int state;
};

// Makes output and failure messages show each row by its name instead of a byte dump.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class SecurityStatusTest : public BridgeTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SecurityStatusTest, StatusBytesFollowTheDriveState) {
  const StatusCase& c = GetParam();
  const int id = sim().Attach(c.attach_options);
  Symbol symbol = OnlySymbol();
  unsigned char status[32] = {};
  ASSERT_EQ(lib.AP_GetSecurityStatus(symbol.get(), 3, status), 1);
  // Byte 2 zero means no password. Byte 2 0xFF with byte 1 0xAA means unlocked, and with byte 1
  // 0x55 means locked, the same mapping SecurityState uses.
  EXPECT_EQ(status[1], c.byte1);
  EXPECT_EQ(status[2], c.byte2);
  // The emulator's own record must agree: 1 for no password, 2 for unlocked, 3 for locked.
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    States, SecurityStatusTest,
    ::testing::Values(StatusCase{"NoPassword", "", 0x00, 0x00, 1},
                      StatusCase{"Unlocked", "--password abcd --unlocked", 0xAA, 0xFF, 2},
                      StatusCase{"Locked", "--password abcd", 0x55, 0xFF, 3}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// One command on a drive attached with `attach_options`; the drive's state and
// password afterwards.
struct CommandCase {
  const char* name;
  const char* attach_options;
  // Runs one library call on the drive's symbol; the test compares only whether it returned
  // non-zero.
  std::function<int(BridgeLibrary&, char*)> command;
  int expected_result;
  int state_after;
  const char* password_after;  // logs in with it afterwards; null: no password
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

// Builds a CommandCase positionally, so each row of the instantiation is a single call.
CommandCase Case(const char* name, const char* options,
                 std::function<int(BridgeLibrary&, char*)> command, int result, int state,
                 const char* password) {
  return {name, options, std::move(command), result, state, password};
}

int Login(BridgeLibrary& lib, char* sym, const std::string& password) {
  // PasswordBuffer copies at most 32 bytes and zero-fills the rest, so longer passwords are cut to
  // 32.
  auto buffer = PasswordBuffer(password);
  return lib.AP_Login(sym, buffer.data(), 1);
}

int Change(BridgeLibrary& lib, char* sym, const std::string& old_pw, const std::string& new_pw) {
  // ChangeBlock puts the old password at byte 0 and the new one at byte 32. Passing the same value
  // for both checks a password without changing it.
  auto block = ChangeBlock(old_pw, new_pw);
  return lib.AP_ChangePwd(sym, block.data());
}

int Set(BridgeLibrary& lib, char* sym, const std::string& password) {
  auto buffer = PasswordBuffer(password);
  return lib.AP_SetPwd(sym, buffer.data());
}

class SecurityCommandTest : public BridgeTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SecurityCommandTest, ChangesStateAsARealDrive) {
  const CommandCase& c = GetParam();
  // Makes re-enumeration after a command immediate, so WaitForDrives does not sit out a delay.
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  const int id = sim().Attach(c.attach_options);
  Symbol symbol = OnlySymbol();
  // Results are compared only as success or failure, so any non-zero success value passes.
  EXPECT_EQ(c.command(lib, symbol.get()) != 0, c.expected_result != 0);
  // Some commands drop the drive from the list while it re-enumerates, so the state is read only
  // once it is listed again.
  ASSERT_TRUE(WaitForDrives(1));
  EXPECT_EQ(SecurityState(symbol), c.state_after);
  EXPECT_EQ(sim().Drive(id)["state"].asInt(), c.state_after);

  // A null password_after requires the emulator to report no password set, and ends the case
  // there.
  if (c.password_after == nullptr) {
    EXPECT_FALSE(sim().Drive(id)["password_set"].asBool());
    return;
  }
  // The password in force is exactly the expected one.
  EXPECT_EQ(Change(lib, symbol.get(), "wrong-one", "wrong-one"), 0);
  // A change to the same password alters nothing. The wrong-one check must fail and the expected
  // one must pass, which leaves the password as it was.
  EXPECT_NE(Change(lib, symbol.get(), c.password_after, c.password_after), 0);
}

// Each row reads: name, attach options, command, expected result (non-zero success, 0 refused),
// state after (1 no password, 2 unlocked, 3 locked) and the password still in force, or null.
INSTANTIATE_TEST_SUITE_P(
    Commands, SecurityCommandTest,
    ::testing::Values(
        Case(
            "LoginRightPasswordUnlocks", "--password abcd",
            [](BridgeLibrary& l, char* s) { return Login(l, s, "abcd"); }, 1, 2, "abcd"),
        Case(
            "LoginWrongPasswordStaysLocked", "--password abcd",
            [](BridgeLibrary& l, char* s) { return Login(l, s, "abce"); }, 0, 3, "abcd"),
        Case(
            "LoginWithoutPasswordFails", "",
            [](BridgeLibrary& l, char* s) { return Login(l, s, "abcd"); }, 0, 1, nullptr),
        Case(
            "SetPasswordLeavesDriveOpenUntilReset", "",
            [](BridgeLibrary& l, char* s) { return Set(l, s, "n3w-pass"); }, 1, 2, "n3w-pass"),
        Case(
            "SetPasswordRefusedWhenOneIsSet", "--password abcd --unlocked",
            [](BridgeLibrary& l, char* s) { return Set(l, s, "other"); }, 0, 2, "abcd"),
        Case(
            "SetEmptyPasswordRefused", "", [](BridgeLibrary& l, char* s) { return Set(l, s, ""); },
            0, 1, nullptr),
        Case(
            "ChangeWithRightPassword", "--password abcd --unlocked",
            [](BridgeLibrary& l, char* s) { return Change(l, s, "abcd", "wxyz"); }, 1, 2, "wxyz"),
        Case(
            "ChangeWithWrongPasswordChangesNothing", "--password abcd --unlocked",
            [](BridgeLibrary& l, char* s) { return Change(l, s, "abcx", "wxyz"); }, 0, 2, "abcd"),
        Case(
            "CheckRightPasswordKeepsIt", "--password abcd --unlocked",
            [](BridgeLibrary& l, char* s) { return Change(l, s, "abcd", "abcd"); }, 1, 2, "abcd"),
        Case(
            "CheckWrongPasswordKeepsIt", "--password abcd --unlocked",
            [](BridgeLibrary& l, char* s) { return Change(l, s, "ABCD", "ABCD"); }, 0, 2, "abcd"),
        Case(
            "EraseSecurityInfoOnLockedDrive", "--password abcd",
            [](BridgeLibrary& l, char* s) { return l.AP_EraseSecurityInfo(s); }, 1, 1, nullptr),
        Case(
            "SafeModeEraseOnOpenDrive", "--password abcd --unlocked",
            [](BridgeLibrary& l, char* s) { return l.AP_EraseSecurityInfoSafeMode(s); }, 1, 1,
            nullptr),
        Case(
            "SafeModeEraseRefusedOnLockedDrive", "--password abcd",
            [](BridgeLibrary& l, char* s) { return l.AP_EraseSecurityInfoSafeMode(s); }, 0, 3,
            "abcd"),
        Case(
            "ChipResetLocksAnOpenDrive", "--password abcd --unlocked",
            [](BridgeLibrary& l, char* s) { return l.JMChipRstEx(s); }, 1, 3, "abcd"),
        Case(
            "ChipResetWithoutPasswordStaysOpen", "",
            [](BridgeLibrary& l, char* s) { return l.JMChipRstEx(s); }, 1, 1, nullptr)),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(BridgeTest, LoginReenumeratesTheDriveAndItsVolume) {
  // A delay of 600000 keeps the drive away long enough to observe its absence after login; setting
  // 0 later cuts the wait already under way.
  ASSERT_EQ(sim().Run("reenumerate-delay 600000").exit_code, 0);
  sim().Attach("--password abcd --letter E");
  Symbol symbol = OnlySymbol();
  const fs::path entry = fs::path(sim().letter_map_dir()) / "E";
  ASSERT_TRUE(LetterEntryShown(entry));

  EXPECT_EQ(Login(lib, symbol.get(), "abcd"), 1);
  // Gone at once, with its volume.
  EXPECT_TRUE(ListSymbols().empty());
  // symlink_status checks the entry itself, so a dangling link left behind would still count as
  // present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
  // Reads drive 1, the id this test's single attach is expected to receive.
  EXPECT_FALSE(sim().Drive(1)["present"].asBool());

  // A shorter delay applies to the re-enumeration under way.
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  ASSERT_TRUE(WaitForDrives(1));
  EXPECT_EQ(SecurityState(symbol), 2);
  // The letter entry may return after the drive is listed again, hence its own wait.
  EXPECT_TRUE(DriveSim::WaitUntil([&] { return LetterEntryShown(entry); }));
}

TEST_F(BridgeTest, SetPasswordThenResetComesBackLocked) {
  ASSERT_EQ(sim().Run("reenumerate-delay 0").exit_code, 0);
  sim().Attach();
  Symbol symbol = OnlySymbol();
  // A set password leaves the drive unlocked. The reset's result is not checked: only that the
  // drive returns locked (3) and that the new password unlocks it (2).
  ASSERT_EQ(Set(lib, symbol.get(), "demo1234"), 1);
  lib.JMChipRstEx(symbol.get());
  ASSERT_TRUE(WaitForDrives(1));
  EXPECT_EQ(SecurityState(symbol), 3);
  EXPECT_EQ(Login(lib, symbol.get(), "demo1234"), 1);
  ASSERT_TRUE(WaitForDrives(1));
  EXPECT_EQ(SecurityState(symbol), 2);
}

TEST_F(BridgeTest, DetachAndAttachRelocks) {
  const int id = sim().Attach("--password abcd --unlocked");
  // Detaching keeps the drive in the emulator with attached false, and attaching the same id
  // presents it anew, locked although it was unlocked before.
  ASSERT_EQ(sim().Run("detach " + std::to_string(id)).exit_code, 0);
  EXPECT_TRUE(ListSymbols().empty());
  EXPECT_FALSE(sim().Drive(id)["attached"].asBool());
  ASSERT_EQ(sim().Run("attach " + std::to_string(id)).exit_code, 0);
  Symbol symbol = OnlySymbol();
  EXPECT_EQ(SecurityState(symbol), 3);
}

TEST_F(BridgeTest, ForgottenPasswordEraseDestroysTheData) {
  const int id = sim().Attach("--password abcd");
  const fs::path volume = sim().Drive(id)["volume"].asString();
  // A file is placed in the locked drive's volume folder so that the erase's effect on data can be
  // seen.
  std::ofstream(volume / "secret.txt") << "data";
  Symbol symbol = OnlySymbol();
  ASSERT_EQ(lib.AP_EraseSecurityInfo(symbol.get()), 1);
  EXPECT_TRUE(fs::is_empty(volume));
  // The erase both empties the folder and marks the drive unformatted.
  EXPECT_FALSE(sim().Drive(id)["formatted"].asBool());
}

TEST_F(BridgeTest, PasswordNeverReachesTheStateFile) {
  sim().Attach("--password Sup3rSecret");
  Symbol symbol = OnlySymbol();
  auto block = ChangeBlock("Sup3rSecret", "An0therOne");
  ASSERT_EQ(lib.AP_ChangePwd(symbol.get(), block.data()), 1);
  std::ifstream state(sim().dir() + "/state.json");
  // The whole state file is read as text; neither the old nor the new password may appear in it
  // verbatim.
  const std::string text((std::istreambuf_iterator<char>(state)), {});
  EXPECT_EQ(text.find("Sup3rSecret"), std::string::npos);
  EXPECT_EQ(text.find("An0therOne"), std::string::npos);
}

}  // namespace
}  // namespace drivesim::testing
