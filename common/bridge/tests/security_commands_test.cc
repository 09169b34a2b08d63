/*
 * Tests BridgeApi's security commands against FakeLibrary. An unbound bridge refuses every command
 * without calling the library; passwords travel in zero-padded 32-byte buffers; results are mapped
 * from the library's return values; SafeRemoveAll ejects only the drives of the product; and the
 * fingerprint calls read particular status bytes. The fixture binds a fresh fake to a fresh bridge
 * for each test, and the table tests loop over their cases under SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/bridge/bridge_api.h"
#include "common/bridge/testing/fake_library.h"

namespace {

class SecurityCommandsTest : public testing::Test {
 protected:
  void SetUp() override { fake.Bind(bridge); }
  FakeLibrary fake;
  BridgeApi bridge;
};

// With AP_SetPwd left out, BindEntries fails, and each member then returns its failure value
// (false, 0 or -1) without the fake recording any call.
TEST(UnboundSecurityCommandsTest, EveryMemberFailsWithoutCallingTheLibrary) {
  FakeLibrary fake;
  BridgeEntries entries = fake.Entries();
  entries.AP_SetPwd = nullptr;
  BridgeApi bridge;
  ASSERT_FALSE(bridge.BindEntries(entries));
  EXPECT_FALSE(bridge.SetPassword("abcd", 0));
  EXPECT_FALSE(bridge.ChangePassword("abcd", "abcd", 0));
  EXPECT_FALSE(bridge.Login("abcd", 0));
  bridge.ResetChip(0);
  EXPECT_EQ(bridge.SafeRemoveAll(), 0);
  EXPECT_EQ(bridge.SetFingerprintUnlock(1, 0), -1);
  EXPECT_EQ(bridge.GetFingerprintUnlockState(0), -1);
  EXPECT_FALSE(bridge.EraseSecurityInfo(0));
  EXPECT_FALSE(bridge.FormatDisk(0));
  EXPECT_TRUE(fake.Calls().empty());
}

// ChangePassword sends the old and new passwords back to back in 64 bytes. A 40-character password
// is cut to 31 bytes, so byte 31 is still the terminator.
TEST_F(SecurityCommandsTest, PasswordsTravelZeroPaddedIn32ByteBuffers) {
  EXPECT_TRUE(bridge.SetPassword("abcd", 0));
  ASSERT_EQ(fake.lastPassword.size(), 32u);
  EXPECT_EQ(std::memcmp(fake.lastPassword.data(), "abcd", 4), 0);
  for (int i = 4; i < 32; ++i) EXPECT_EQ(fake.lastPassword[i], 0) << i;

  EXPECT_TRUE(bridge.ChangePassword("old1", "new12", 0));
  ASSERT_EQ(fake.lastPassword.size(), 64u);
  EXPECT_STREQ(reinterpret_cast<char*>(fake.lastPassword.data()), "old1");
  EXPECT_STREQ(reinterpret_cast<char*>(fake.lastPassword.data() + 32), "new12");

  // A password too long for the buffer keeps its terminator.
  std::string longPassword(40, 'p');
  EXPECT_TRUE(bridge.Login(longPassword.c_str(), 0));
  EXPECT_EQ(fake.lastPassword[30], 'p');
  EXPECT_EQ(fake.lastPassword[31], 0);
}

// A library result of 7 still counts as success for ChangePassword, while PartitionDisk fails on
// 2.
TEST_F(SecurityCommandsTest, ResultsFollowTheLibrary) {
  fake.setPassword = [](char*, unsigned char*) { return 0; };
  fake.changePassword = [](char*, unsigned char*) { return 7; };
  EXPECT_FALSE(bridge.SetPassword("abcd", 0));
  EXPECT_TRUE(bridge.ChangePassword("abcd", "abcd", 0));
  fake.partition = [](char*) { return 2; };  // only 1 counts
  EXPECT_FALSE(bridge.PartitionDisk(0));
  bridge.ResetChip(0);
  EXPECT_EQ(fake.CountCalls("JMChipRstEx"), 1);
}

// Another device of the bridge (a disk of another product) is neither ejected
// nor allowed to keep ours attached; a busy drive of ours is reported, and
// the others are ejected all the same.
TEST_F(SecurityCommandsTest, SafeRemoveAllEjectsEachDriveOfTheProductAndNothingElse) {
  // Device i gets the symbol "d<i>\\x", so the safeRemove hook reads the index back from the
  // second character. An empty product leaves the fake's own product in place. In "a busy other
  // device first", device 0 is never asked and device 1 ejects, giving 1.
  struct Case {
    const char* name;
    std::vector<std::string> products;  // "" for ours
    std::vector<int> results;           // JMSafeRemoveEx per device
    int expected;
    std::vector<int> ejected;  // devices asked
  } const cases[] = {
      {"ours alone", {""}, {1}, 1, {0}},
      {"ours busy", {""}, {-1}, 0, {0}},
      {"a busy other device first", {"Other Disk", ""}, {-1, 1}, 1, {1}},
      {"ours busy first, ours after", {"", ""}, {-1, 1}, 0, {0, 1}},
      {"only another device", {"Other Disk"}, {1}, 0, {}},
      {"none", {}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLibrary local;
    // Only the case's devices may exist, so the fake's default symbols are removed first.
    local.symbols.clear();
    for (std::size_t i = 0; i < c.products.size(); ++i) {
      local.symbols.push_back("d" + std::to_string(i) + "\\x");
      if (!c.products[i].empty()) local.products[local.symbols.back()] = c.products[i];
    }
    BridgeApi api;
    local.Bind(api);
    std::vector<int> asked;
    local.safeRemove = [&](char* sym) {
      // A single digit, which holds because no case has more than ten devices.
      const int device = sym[1] - '0';
      asked.push_back(device);
      return c.results[static_cast<std::size_t>(device)];
    };
    EXPECT_EQ(api.SafeRemoveAll(), c.expected);
    EXPECT_EQ(asked, c.ejected);
  }
}

// Each row gives the status read's result, status bytes 1 and 2, the control call's result, the
// expected return and whether control was called. Byte 2 = 0x00 switches whatever byte 1 holds.
// With byte 2 = 0xFF, 0xAA switches, 0x55 gives 3 and 0x00 gives 2. Any other byte 2 gives 2. A
// failed status read gives -1, and a control result of 1 turns success into 0.
TEST_F(SecurityCommandsTest, SetFingerprintUnlockChecksTheSecurityStateFirst) {
  struct Case {
    int statusResult;
    unsigned char byte1, byte2;
    int controlResult;
    int expected;
    bool switched;
  } const cases[] = {
      {1, 0x37, 0x00, 0, 1, true},   // no password: whatever byte 1 holds
      {1, 0xAA, 0xFF, 0, 1, true},   // unlocked
      {1, 0xAA, 0xFF, 1, 0, true},   // the drive refused
      {1, 0x55, 0xFF, 0, 3, false},  // locked
      {1, 0x00, 0xFF, 0, 2, false},  // not recognised
      {1, 0xAA, 0x10, 0, 2, false}, {0, 0xAA, 0xFF, 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.byte1) << "/" << int(c.byte2));
    int switched = 0;
    fake.securityStatus = [&c](char*, unsigned char* status) {
      status[1] = c.byte1;
      status[2] = c.byte2;
      return c.statusResult;
    };
    fake.fingerprintControl = [&](char*, int on) {
      EXPECT_EQ(on, 1);
      ++switched;
      return c.controlResult;
    };
    EXPECT_EQ(bridge.SetFingerprintUnlock(1, 0), c.expected);
    EXPECT_EQ(switched, c.switched ? 1 : 0);
  }
}

// Byte 6 = 1 gives 0, 0 gives 1, any other value gives 2, and a failed read gives -1.
TEST_F(SecurityCommandsTest, FingerprintUnlockStateReadsByteSix) {
  struct Case {
    int result;
    unsigned char byte6;
    int expected;
  } const cases[] = {{1, 1, 0}, {1, 0, 1}, {1, 9, 2}, {0, 1, -1}};
  for (const Case& c : cases) {
    fake.fingerprintStatus = [&c](char*, unsigned char* status) {
      status[6] = c.byte6;
      return c.result;
    };
    EXPECT_EQ(bridge.GetFingerprintUnlockState(0), c.expected) << int(c.byte6);
  }
}

}  // namespace
