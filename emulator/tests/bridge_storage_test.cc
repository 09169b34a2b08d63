// The emulated drive's storage through the bridge library: the custom-data
// area, partition and format, safe removal, and state kept across a daemon
// that is killed and started again.
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "emulator/tests/bridge_test_support.h"

namespace drivesim::testing {
namespace {

namespace fs = std::filesystem;

// Exercises the storage side of emulated drives through the bridge library: the 512-byte
// custom-data area, partition and format, wipes that cannot be saved, refusals on a locked drive,
// safe removal, and a daemon killed and restarted. Each test attaches a drive and often puts files
// into its volume folder, whose path comes from the emulator's drive record. It then calls the
// library with the listed symbol and checks both the return values and that record. Block builds
// the 512-byte test patterns: byte i is seed plus i, wrapping modulo 256, so Block(7) starts 07 08
// 09.
std::vector<unsigned char> Block(unsigned char seed) {
  std::vector<unsigned char> block(512);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(seed + i);
  return block;
}

TEST_F(BridgeTest, NewDriveCustomDataIsErased) {
  sim().Attach("--password abcd");
  Symbol symbol = OnlySymbol();
  std::vector<unsigned char> data(512, 0);
  ASSERT_NE(lib.AP_ReadCustomData_New(symbol.get(), data.data(), 512), 0);
  // A fresh drive's custom-data area reads back as all 0xFF, and it is readable even while the
  // drive is locked.
  EXPECT_EQ(data, std::vector<unsigned char>(512, 0xFF));
}

TEST_F(BridgeTest, CustomDataWriteIsAllOrNothing) {
  const int id = sim().Attach();
  Symbol symbol = OnlySymbol();
  auto written = Block(7);
  ASSERT_NE(lib.AP_WriteCustomData_New(symbol.get(), written.data(), 512), 0);

  auto partial = Block(99);
  // A write shorter than 512 bytes is refused, and so is a full write under an injected one-time
  // fault. Neither may change the stored block.
  EXPECT_EQ(lib.AP_WriteCustomData_New(symbol.get(), partial.data(), 256), 0);
  ASSERT_EQ(sim().Run("fail AP_WriteCustomData_New --times 1").exit_code, 0);
  EXPECT_EQ(lib.AP_WriteCustomData_New(symbol.get(), partial.data(), 512), 0);

  std::vector<unsigned char> read(512, 0);
  ASSERT_NE(lib.AP_ReadCustomData_New(symbol.get(), read.data(), 512), 0);
  EXPECT_EQ(read, written);
  // The emulator records the block as hex text, so Block(7) begins "070809".
  EXPECT_EQ(sim().Drive(id)["custom_data"].asString().substr(0, 6), "070809");
  // A read shorter than the 512-byte area fails.
  EXPECT_EQ(lib.AP_ReadCustomData_New(symbol.get(), read.data(), 100), 0);
}

TEST_F(BridgeTest, HintIsDecodedFromAValidBlock) {
  const int id = sim().Attach();
  Symbol symbol = OnlySymbol();
  std::vector<unsigned char> block(512, 0);
  const char16_t hint[] = u"pet name \u00e9";
  // The hint goes in as UTF-16 little-endian from byte 448. For these ten characters that is bytes
  // 448 to 467.
  for (std::size_t i = 0; hint[i] != 0; ++i) {
    block[448 + 2 * i] = static_cast<unsigned char>(hint[i] & 0xFF);
    block[449 + 2 * i] = static_cast<unsigned char>(hint[i] >> 8);
  }
  block[496] = 1;
  unsigned sum = 0;
  // The checksum is the low byte of the sum of bytes 0 to 479. That range includes the hint bytes,
  // but not byte 496.
  for (int i = 0; i < 480; ++i) sum += block[i];
  block[511] = static_cast<unsigned char>(sum);
  ASSERT_NE(lib.AP_WriteCustomData_New(symbol.get(), block.data(), 512), 0);
  // The emulator decodes the hint to UTF-8, so the final character becomes the two bytes C3 A9.
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "pet name \xc3\xa9");

  block[511] ^= 1;  // a broken checksum means no hint
  ASSERT_NE(lib.AP_WriteCustomData_New(symbol.get(), block.data(), 512), 0);
  // The write itself still succeeds; only the hint is dropped.
  EXPECT_EQ(sim().Drive(id)["hint"].asString(), "");
}

TEST_F(BridgeTest, PartitionAndFormatEmptyAndLabelTheVolume) {
  const int id = sim().Attach();
  const fs::path volume = sim().Drive(id)["volume"].asString();
  fs::create_directories(volume / "photos");
  std::ofstream(volume / "photos" / "a.jpg") << "x";
  std::ofstream(volume / "notes.txt") << "y";
  Symbol symbol = OnlySymbol();

  char name[64] = {};
  // Before partitioning, the volume has a name to read.
  ASSERT_EQ(lib.JMGetVolumeName(symbol.get(), name, sizeof name), 1);
  ASSERT_EQ(lib.AP_DiskPartition(symbol.get(), 0, 1), 1);
  EXPECT_TRUE(fs::is_empty(volume));
  EXPECT_FALSE(sim().Drive(id)["formatted"].asBool());
  // No file system yet: no volume name to read.
  EXPECT_EQ(lib.JMGetVolumeName(symbol.get(), name, sizeof name), 0);
  // A file written after partitioning shows that format empties the folder as well.
  std::ofstream(volume / "late.txt") << "z";
  ASSERT_EQ(lib.AP_FormatDisk(symbol.get(), "exFAT", "ORLU QX500", 0, 1), 1);
  EXPECT_TRUE(fs::is_empty(volume));
  ASSERT_EQ(lib.JMGetVolumeName(symbol.get(), name, sizeof name), 1);
  EXPECT_STREQ(name, "ORLU QX500");
  const Json::Value drive = sim().Drive(id);
  EXPECT_EQ(drive["label"].asString(), "ORLU QX500");
  EXPECT_TRUE(drive["formatted"].asBool());
}

// The folder is emptied only once the wiped state is saved: a wipe that
// cannot be saved is undone and must not have cost the files.
TEST_F(BridgeTest, WipesThatCannotBeSavedLeaveTheFilesInPlace) {
  const int id = sim().Attach();
  const fs::path volume = sim().Drive(id)["volume"].asString();
  std::ofstream(volume / "keep.txt") << "x";
  Symbol symbol = OnlySymbol();
  const fs::path state = sim().dir() + "/state.json";
  // With state.json replaced by a non-empty directory, every save fails while the drive is still
  // served.
  fs::remove(state);
  fs::create_directories(state / "blocked");  // the state file cannot be renamed over it

  const std::pair<const char*, std::function<int()>> wipes[] = {
      {"partition", [&] { return lib.AP_DiskPartition(symbol.get(), 0, 1); }},
      {"format", [&] { return lib.AP_FormatDisk(symbol.get(), "exFAT", "ORLU QX500", 0, 1); }},
      {"erase", [&] { return lib.AP_EraseSecurityInfo(symbol.get()); }},
      {"erase disk", [&] { return lib.AP_EraseDisk(symbol.get(), 0); }},
  };
  // Each wipe must return 0 and leave keep.txt in place, and the drive must still be formatted at
  // the end.
  for (const auto& [name, wipe] : wipes) {
    EXPECT_EQ(wipe(), 0) << name;
    EXPECT_TRUE(fs::exists(volume / "keep.txt")) << name;
  }
  EXPECT_TRUE(sim().Drive(id)["formatted"].asBool());

  fs::remove_all(state);
  // Once the directory is gone, saving works again, and the same partition now empties the folder.
  EXPECT_EQ(lib.AP_DiskPartition(symbol.get(), 0, 1), 1);
  EXPECT_TRUE(fs::is_empty(volume));
}

TEST_F(BridgeTest, LockedDriveRefusesPartitionAndFormat) {
  const int id = sim().Attach("--password abcd");
  const fs::path volume = sim().Drive(id)["volume"].asString();
  std::ofstream(volume / "keep.txt") << "x";
  Symbol symbol = OnlySymbol();
  // A locked drive refuses both calls and keeps its files.
  EXPECT_EQ(lib.AP_DiskPartition(symbol.get(), 0, 1), 0);
  EXPECT_EQ(lib.AP_FormatDisk(symbol.get(), "exFAT", "ORLU QX500", 0, 1), 0);
  EXPECT_TRUE(fs::exists(volume / "keep.txt"));
}

TEST_F(BridgeTest, SafeRemovalRefusedWhileInUse) {
  const int id = sim().Attach("--letter H");
  Symbol symbol = OnlySymbol();
  ASSERT_EQ(sim().Run("in-use " + std::to_string(id) + " on").exit_code, 0);
  // While the drive is marked in use, safe removal returns a negative value and the drive stays
  // listed.
  EXPECT_LT(lib.JMSafeRemoveEx(symbol.get()), 0);
  EXPECT_EQ(ListSymbols().size(), 1u);

  ASSERT_EQ(sim().Run("in-use " + std::to_string(id) + " off").exit_code, 0);
  // Once in-use is cleared, removal returns a positive value and takes away the listing, the H
  // letter entry and the attached flag.
  EXPECT_GT(lib.JMSafeRemoveEx(symbol.get()), 0);
  EXPECT_TRUE(ListSymbols().empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(sim().letter_map_dir()) / "H")));
  EXPECT_FALSE(sim().Drive(id)["attached"].asBool());
}

TEST_F(BridgeTest, KilledDaemonLosesNothing) {
  const int id = sim().Attach("--password abcd --unlocked --letter K");
  Symbol symbol = OnlySymbol();
  auto block = Block(42);
  ASSERT_NE(lib.AP_WriteCustomData_New(symbol.get(), block.data(), 512), 0);
  // A fault set without --times is part of the state that must outlive the kill, and after restart
  // the status shows it as -1.
  ASSERT_EQ(sim().Run("fail JMChipRstEx").exit_code, 0);
  const Json::Value before = sim().Drive(id);

  // Killed as a crash would kill it: no chance to save anything.
  const int pid = sim().DaemonPid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(sim().KillDaemon());
  EXPECT_TRUE(ListSymbols().empty());  // nobody serves the library now

  ASSERT_EQ(sim().Run("start").exit_code, 0);
  // start brings up a new daemon process with a different pid.
  EXPECT_NE(sim().DaemonPid(), pid);
  Json::Value after = sim().Drive(id);
  // The drive comes back unlocked as it was, with the same custom data, fault and K letter entry,
  // and the library reads the same block.
  EXPECT_EQ(after["state"].asInt(), 2);
  EXPECT_EQ(after["custom_data"], before["custom_data"]);
  EXPECT_EQ(sim().StatusJson()["faults"]["JMChipRstEx"].asInt(), -1);
  EXPECT_TRUE(LetterEntryShown(fs::path(sim().letter_map_dir()) / "K"));
  std::vector<unsigned char> read(512, 0);
  ASSERT_NE(lib.AP_ReadCustomData_New(symbol.get(), read.data(), 512), 0);
  EXPECT_EQ(read, block);
}

}  // namespace
}  // namespace drivesim::testing
