/*
 * Tests how BridgeApi lists drives and answers per-slot queries, using a FakeLibrary whose
 * symbols, product names and letters are scripted per symbol. Each test binds the fake's entries
 * first. It then either lists drives or calls a query that reads the symbol table the listing
 * fills, by slot index. Together the cases fix which products are accepted, how each record and
 * its listing line are built, the 256-slot bound, the status-byte mapping and when a volume counts
 * as having no file system.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/bridge/bridge_api.h"
#include "common/bridge/testing/fake_library.h"

namespace {

using Records = std::vector<std::unique_ptr<DriveRecord>>;

// A record pushed before the call must be gone afterwards, so the listing replaces the vector's
// contents rather than appending to it.
TEST(ListProductDrivesTest, NoDeviceGivesZeroAndAnEmptyList) {
  FakeLibrary fake;
  fake.symbols.clear();
  BridgeApi bridge;
  ASSERT_TRUE(bridge.BindEntries(fake.Entries()));
  Records records;
  records.push_back(std::make_unique<DriveRecord>());
  EXPECT_EQ(bridge.ListProductDrives(records), 0);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(bridge.SymbolCount(), 0);
}

// Symbols b and d carry product names that do not match, so only a and c become records. Each
// record's index keeps its table slot (0 and 2), while SymbolCount still counts all four symbols.
TEST(ListProductDrivesTest, AcceptsOnlyTheProductAndBuildsItsRecord) {
  FakeLibrary fake;
  fake.symbols = {"\\\\?\\a#0\\x", "\\\\?\\b#1\\x", "\\\\?\\c#2/x", "\\\\?\\d#3\\x"};
  fake.products["\\\\?\\b#1\\x"] = "OTHER DISK";
  fake.products["\\\\?\\d#3\\x"] = "orlu ssd";  // the match is case-sensitive
  fake.letters["\\\\?\\a#0\\x"] = "FG";
  fake.letters["\\\\?\\c#2/x"] = "<fail>";
  BridgeApi bridge;
  ASSERT_TRUE(bridge.BindEntries(fake.Entries()));
  Records records;
  EXPECT_EQ(bridge.ListProductDrives(records), 1);
  EXPECT_EQ(bridge.SymbolCount(), 4);
  ASSERT_EQ(records.size(), 2u);

  EXPECT_EQ(records[0]->index, 0);
  // The line is built as the symbol, a tab, " << ", the letters, " >>" and a newline.
  EXPECT_EQ(records[0]->listingLine, "\\\\?\\a#0\\x\t << FG >>\n");
  EXPECT_EQ(records[0]->letters, "FG");
  EXPECT_TRUE(records[0]->separator);
  EXPECT_STREQ(records[0]->symbol, "\\\\?\\a#0\\x");

  // The failed letter query for c leaves letters empty, nothing between the markers and separator
  // false.
  EXPECT_EQ(records[1]->index, 2);
  EXPECT_EQ(records[1]->listingLine, "\\\\?\\c#2/x\t <<  >>\n");
  EXPECT_EQ(records[1]->letters, "");
  EXPECT_FALSE(records[1]->separator);
}

// The fake claims 100000 drives, yet only the 256 table slots are filled and each is asked for
// product info once.
TEST(ListProductDrivesTest, CountAboveTheTableIsBoundedAndSymbolsAreTerminated) {
  FakeLibrary fake;
  fake.symbols = {std::string(64, 'S'), "\\\\?\\b\\x"};
  fake.countOverride = 100000;
  // The letters are keyed by the 63-character form, so they are found only if the symbol is cut
  // before the letter lookup.
  fake.letters[std::string(63, 'S')] = std::string(25, 'L');
  BridgeApi bridge;
  ASSERT_TRUE(bridge.BindEntries(fake.Entries()));
  Records records;
  EXPECT_EQ(bridge.ListProductDrives(records), 1);
  EXPECT_EQ(bridge.SymbolCount(), 256);
  EXPECT_EQ(fake.CountCalls("AP_GetProductInfo"), 256);
  // The symbol that filled its 64 bytes is cut to 63 characters.
  EXPECT_EQ(std::strlen(records[0]->symbol), 63u);
  // The long symbol with letters still fits the 90-byte listing line.
  EXPECT_EQ(records[0]->listingLine.size(), 89u);
}

// A negative count is treated as no drives: no product query is made at all.
TEST(ListProductDrivesTest, NegativeCountListsNothing) {
  FakeLibrary fake;
  fake.countOverride = -5;
  BridgeApi bridge;
  ASSERT_TRUE(bridge.BindEntries(fake.Entries()));
  Records records;
  EXPECT_EQ(bridge.ListProductDrives(records), 0);
  EXPECT_EQ(fake.CountCalls("AP_GetProductInfo"), 0);
}

// Byte 2 of 0x00 means no password whatever byte 1 is. With 0xFF, byte 1 of 0xAA gives unlocked,
// 0x55 gives locked and anything else unknown. Any other byte 2 is unknown, and a result other
// than 1 is a failed query even with locked bytes.
TEST(DriveSecurityStateTest, MapsTheStatusBytes) {
  struct Case {
    int result;
    unsigned char byte1, byte2;
    int state;
  } const cases[] = {
      {1, 0x00, 0x00, kSecurityNoPassword},  {1, 0x55, 0x00, kSecurityNoPassword},
      {1, 0xAA, 0xFF, kSecurityUnlocked},    {1, 0x55, 0xFF, kSecurityLocked},
      {1, 0x00, 0xFF, kSecurityUnknown},     {1, 0xAA, 0x12, kSecurityUnknown},
      {0, 0x55, 0xFF, kSecurityQueryFailed}, {2, 0x55, 0xFF, kSecurityQueryFailed},
  };
  FakeLibrary fake;
  BridgeApi bridge;
  fake.Bind(bridge);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.result << " " << int(c.byte1) << " " << int(c.byte2));
    // The status callback is replaced for each case and captures the case by reference, which
    // stays valid because the array outlives the loop.
    fake.securityStatus = [&c](char*, unsigned char* status) {
      status[1] = c.byte1;
      status[2] = c.byte2;
      return c.result;
    };
    EXPECT_EQ(bridge.GetDriveSecurityState(0), c.state);
  }
}

TEST(DriveSecurityStateTest, AddressesTheSlotWithAFreshCopy) {
  FakeLibrary fake;
  fake.symbols = {"first\\x", "second\\x"};
  BridgeApi bridge;
  fake.Bind(bridge);
  std::string seen;
  fake.securityStatus = [&seen](char* sym, unsigned char* status) {
    seen = sym;
    // Every byte past the copied symbol up to 64 must be zero, so the callee gets a zero-filled
    // 64-byte buffer.
    for (int i = static_cast<int>(std::strlen("second\\x")); i < 64; ++i) {
      EXPECT_EQ(sym[i], 0);
    }
    status[2] = 0;
    return 1;
  };
  EXPECT_EQ(bridge.GetDriveSecurityState(1), kSecurityNoPassword);
  EXPECT_EQ(seen, "second\\x");
  // Both -1 and 256 fall outside slots 0 to 255 and fail without reaching the library.
  EXPECT_EQ(bridge.GetDriveSecurityState(-1), kSecurityQueryFailed);
  EXPECT_EQ(bridge.GetDriveSecurityState(256), kSecurityQueryFailed);
}

// Only a named letter whose volume has no readable name counts as a volume
// without a file system; without a letter nothing is known (the volume may
// still be mounting).
bool volumeNameReadable = true;
// A plain function replaces the volume-name entry because the entry is a function pointer, so each
// case reaches it through the global flag set before binding.
int ScriptedVolumeName(char*, char* name, int length) {
  if (!volumeNameReadable) return 0;
  std::strncpy(name, "ORLU QX500", static_cast<std::size_t>(length) - 1);
  return 1;
}

TEST(DriveVolumeStateTest, NeedsALetterToTellAVolumeWithoutFileSystem) {
  struct Case {
    const char* letters;
    bool nameReadable;
    BridgeApi::VolumeState state;
  } const cases[] = {
      {"E", true, BridgeApi::VolumeState::kFileSystem},
      {"E", false, BridgeApi::VolumeState::kNoFileSystem},
      {"<fail>", false, BridgeApi::VolumeState::kNoLetter},
      {"<fail>", true, BridgeApi::VolumeState::kNoLetter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letters << (c.nameReadable ? " named" : " no name"));
    FakeLibrary fake;
    // The letter is keyed by the fake's first default symbol, which the refreshed table places in
    // slot 0.
    fake.letters[fake.symbols[0]] = c.letters;
    volumeNameReadable = c.nameReadable;
    BridgeEntries entries = fake.Entries();
    entries.JMGetVolumeName = &ScriptedVolumeName;
    BridgeApi bridge;
    ASSERT_TRUE(bridge.BindEntries(entries));
    bridge.RefreshSymbolTable();
    EXPECT_EQ(bridge.GetVolumeState(0), c.state);
    // A slot the listing does not hold is never asked about.
    EXPECT_EQ(bridge.GetVolumeState(1), BridgeApi::VolumeState::kNoLetter);
  }
}

}  // namespace
