// Listing and identifying emulated drives through the bridge library.
#ifndef _WIN32
#include <signal.h>
#endif

#include <filesystem>

#include "emulator/protocol/daemon_client.h"
#include "emulator/tests/bridge_test_support.h"

namespace drivesim::testing {
namespace {

namespace fs = std::filesystem;

// Checks, through the bridge library loaded by BridgeTest, how attached emulated drives are listed
// and identified. It covers the symbols GetUsbIdList returns, the letters and product strings they
// resolve to, and the letter map's entries. It also checks that the caller's slot count bounds
// what is written, and that an unknown symbol, a stopped daemon and a frozen daemon give failure
// values instead of hanging. Each test attaches drives through sim() and reads them back through
// lib.
TEST_F(BridgeTest, ListsAttachedDrivesWithLettersAndProduct) {
  EXPECT_TRUE(ListSymbols().empty());
  sim().Attach("--letter F --size 4096");
  sim().Attach("--product \"Other Disk\" --symbol ABC");

  const auto symbols = ListSymbols();
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_LE(symbols[0].size(), 63u);
  // A generated symbol's second-to-last character is a backslash, while the drive attached with
  // --symbol ABC keeps that name exactly and is listed second.
  EXPECT_EQ(symbols[0][symbols[0].size() - 2], '\\');
  EXPECT_EQ(symbols[1], "ABC");

  Symbol first;
  // At most 63 characters are copied, so the zero-filled 64-byte Symbol buffer stays terminated.
  std::strncpy(first.get(), symbols[0].c_str(), 63);
  char letters[26] = {};
  EXPECT_EQ(lib.JMGetDiskLetterEx(first.get(), letters), 1);
  EXPECT_STREQ(letters, "F");
  char vendor[64] = {}, product[64] = {}, serial[64] = {}, revision[42] = {};
  EXPECT_NE(lib.AP_GetProductInfo(first.get(), vendor, product, serial, revision), 0);
  EXPECT_STREQ(product, "ORLU SSD");

  Symbol second;
  std::strncpy(second.get(), "ABC", 63);
  EXPECT_NE(lib.AP_GetProductInfo(second.get(), vendor, product, serial, revision), 0);
  EXPECT_STREQ(product, "Other Disk");
  EXPECT_EQ(lib.JMGetDiskLetterEx(second.get(), letters), 1);
  EXPECT_STREQ(letters, "E");  // first free letter

  // The letter map shows both volumes; the sized one with its size.
  const fs::path map = sim().letter_map_dir();
  EXPECT_TRUE(LetterEntryShown(map / "F"));
  EXPECT_TRUE(LetterEntryShown(map / "E"));
  // Only the drive attached with --size gets a companion .size file next to its letter entry.
  EXPECT_TRUE(fs::exists(map / "F.size"));
  EXPECT_FALSE(fs::exists(map / "E.size"));
}

TEST_F(BridgeTest, ListingRespectsTheCallersCount) {
  sim().Attach();
  sim().Attach();
  // Two 64-byte slots plus one byte, all set to 0x7A, so any write past the first slot would
  // change offset 64.
  std::vector<char> buffer(2 * 64 + 1, 0x7A);
  EXPECT_EQ(lib.GetUsbIdList(buffer.data(), 1), 1);
  EXPECT_EQ(buffer[64], 0x7A);  // nothing written past the one slot
}

TEST_F(BridgeTest, UnknownSymbolAndMissingDaemonFailCleanly) {
  Symbol nobody;
  std::strncpy(nobody.get(), "no such drive", 63);
  unsigned char status[32] = {};
  // An unknown symbol gives each call its own failure value: 0 from the status query and -1 from
  // safe removal.
  EXPECT_EQ(lib.AP_GetSecurityStatus(nobody.get(), 3, status), 0);
  EXPECT_EQ(lib.JMSafeRemoveEx(nobody.get()), -1);

  ASSERT_EQ(sim().Run("stop").exit_code, 0);
  std::vector<char> buffer(256 * 64, 0);
  // Once the daemon is stopped, listing reports zero drives instead of failing.
  EXPECT_EQ(lib.GetUsbIdList(buffer.data(), 256), 0);
  EXPECT_EQ(lib.AP_FingerPrintFunctControl(nobody.get(), 1), 1);
}

#ifndef _WIN32
TEST_F(BridgeTest, StuckDaemonTimesOutInsteadOfHanging) {
  sim().Attach();
  const int pid = sim().DaemonPid();
  ASSERT_GT(pid, 0);
  // SIGSTOP freezes the daemon without closing it, so a request is accepted but no reply ever
  // comes.
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  std::vector<char> buffer(256 * 64, 0);
  int listed = -1;
  {
    // The reply timeout is set to 200 for this one call only; ScopedEnv restores the previous
    // value when the block ends.
    ScopedEnv short_wait(kReplyTimeoutVariable, "200");
    listed = lib.GetUsbIdList(buffer.data(), 256);
  }
  ::kill(pid, SIGCONT);
  EXPECT_EQ(listed, 0);
  // The timed-out call reports no drives, and the resumed daemon still lists its one drive.
  EXPECT_EQ(ListSymbols().size(), 1u);
}
#endif

}  // namespace
}  // namespace drivesim::testing
