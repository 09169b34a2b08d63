#include "common/bridge/erase_and_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/bridge/bridge_api.h"
#include "common/bridge/testing/fake_library.h"
#include "common/bridge/testing/step_clock.h"
#include "platform/disk_formatting.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace {

const std::string kFirst = "\\\\?\\usbstor#orlu#1\\x";
const std::string kSecond = "\\\\?\\usbstor#orlu#2\\x";
const std::string kThird = "\\\\?\\usbstor#orlu#3\\x";

namespace fs = std::filesystem;

class EraseAndFormatTest : public testing::Test {
 protected:
  void SetUp() override {
    // A letter map of this test's own: the drives' letters come and go there.
    letterMap = platform::MakeTemporaryFolder("orlu-erase-");
    ASSERT_FALSE(letterMap.empty());
    platform::SetEnvironmentValue("ORLU_LETTER_MAP", letterMap);
    std::ofstream(letterMap + "/E") << "";
    fake.Bind(bridge);
    bridge.SetClock(clock);
  }
  void TearDown() override {
    platform::UnsetEnvironmentValue("ORLU_LETTER_MAP");
    fs::remove_all(letterMap);
  }
  void Attach(std::vector<std::string> symbols) {
    fake.symbols = std::move(symbols);
    std::vector<std::unique_ptr<DriveRecord>> records;
    bridge.ListProductDrives(records);
    fake.ClearCalls();
  }
  FakeLibrary fake;
  BridgeApi bridge;
  StepClock clock;
  std::string letterMap;
};

TEST_F(EraseAndFormatTest, WaitsForTheDriveThenPartitionsAndFormats) {
  fake.resetAbsentListings = 3;
  Attach({kFirst});
  EXPECT_EQ(EraseAndFormat(bridge, 0), EraseOutcome::kDone);
  // A look at once after the reset and three a second apart; no time spent
  // looking for a format prompt the system never shows.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{1000, 1000, 1000}));
  std::vector<std::string> order;
  for (const auto& call : fake.Calls()) {
    if (call != "GetUsbIdList" && call != "JMGetDiskLetterEx") order.push_back(call);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"AP_EraseSecurityInfo", "JMChipRstEx",
                                             "AP_DiskPartition", "AP_FormatDisk"}));
}

// While the erased drive is off the bus the others move up a slot; the old
// index then names another drive, whose data must stay where it is.
TEST_F(EraseAndFormatTest, OnlyTheErasedDriveIsPartitionedAndFormatted) {
  struct Case {
    std::vector<std::string> drives;
    int erased;
  } const cases[] = {
      {{kFirst, kSecond}, 0},         {{kFirst, kSecond}, 1},
      {{kFirst, kSecond, kThird}, 0}, {{kFirst, kSecond, kThird}, 1},
      {{kFirst, kSecond, kThird}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drives.size() << " drives, erasing slot " << c.erased);
    Attach(c.drives);
    fake.partitioned.clear();
    fake.formatted.clear();
    fake.resetAbsentListings = 2;
    const std::string& target = c.drives[static_cast<std::size_t>(c.erased)];
    EXPECT_EQ(EraseAndFormat(bridge, c.erased), EraseOutcome::kDone);
    EXPECT_EQ(fake.partitioned, std::vector<std::string>{target});
    EXPECT_EQ(fake.formatted, std::vector<std::string>{target});
  }
}

TEST_F(EraseAndFormatTest, TheDriveComingBackInAnotherSlotIsFoundByItsSymbol) {
  Attach({kFirst, kSecond});
  fake.chipReset = [this](char*) {
    fake.symbols = {kSecond};  // the erased drive is gone ...
    fake.chipReset = nullptr;
    return 1;
  };
  clock.onSleep = [this] {
    if (clock.sleeps.size() == 2) fake.symbols = {kSecond, kThird, kFirst};  // ... and back last
  };
  EXPECT_EQ(EraseAndFormat(bridge, 0), EraseOutcome::kDone);
  EXPECT_EQ(fake.partitioned, std::vector<std::string>{kFirst});
  EXPECT_EQ(fake.formatted, std::vector<std::string>{kFirst});
}

// A drive that re-enumerates faster than the wait looks is never seen
// missing from the listing; its letter leaving the letter map still shows
// that it restarted. Without either sign nothing is formatted.
TEST_F(EraseAndFormatTest, ADriveBackBeforeTheFirstLookIsKnownByItsLetterGoing) {
  struct Case {
    const char* name;
    bool letterGoes;
    EraseOutcome outcome;
  } const cases[] = {
      {"letter removed and back", true, EraseOutcome::kDone},
      {"no sign of a restart", false, EraseOutcome::kDriveDidNotReturn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attach({kFirst, kSecond});
    fake.partitioned.clear();
    fake.chipReset = [&](char*) {
      // Off the bus and back within the call: every listing shows the drive.
      if (c.letterGoes) {
        fs::rename(letterMap + "/E", letterMap + "/E.gone");
        fs::rename(letterMap + "/E.gone", letterMap + "/E");
      }
      return 1;
    };
    clock.sleeps.clear();
    EXPECT_EQ(EraseAndFormat(bridge, 0, 5), c.outcome);
    if (c.outcome == EraseOutcome::kDone) {
      EXPECT_EQ(fake.partitioned, std::vector<std::string>{kFirst});
      EXPECT_EQ(clock.sleeps.size(), 0u);  // seen back at the first look
    } else {
      EXPECT_TRUE(fake.partitioned.empty());
    }
  }
}

// The slot given is only where the drive was when the user confirmed: the
// erase and the reset go to the symbol copied then, even when the listing
// has moved another drive into that slot meanwhile.
TEST_F(EraseAndFormatTest, TheEraseAndTheResetGoToTheCopiedSymbol) {
  Attach({kFirst, kSecond});
  std::vector<std::string> erased, reset;
  fake.eraseSecurityInfo = [&](char* sym) {
    erased.push_back(sym);
    fake.symbols = {kSecond, kFirst};  // a device event re-listed meanwhile
    bridge.RefreshSymbolTable();
    return 1;
  };
  fake.chipReset = [&](char* sym) {
    reset.push_back(sym);
    fake.absentListings[sym] = 1;
    return 1;
  };
  EXPECT_EQ(EraseAndFormat(bridge, 0), EraseOutcome::kDone);
  EXPECT_EQ(erased, std::vector<std::string>{kFirst});
  EXPECT_EQ(reset, std::vector<std::string>{kFirst});
  EXPECT_EQ(fake.formatted, std::vector<std::string>{kFirst});
}

TEST_F(EraseAndFormatTest, EachFailingStepEndsTheRun) {
  {
    Attach({kFirst, kSecond});
    fake.eraseSecurityInfo = [](char*) { return 0; };
    EXPECT_EQ(EraseAndFormat(bridge, 0), EraseOutcome::kEraseFailed);
    EXPECT_EQ(fake.CountCalls("JMChipRstEx"), 0);
    fake.eraseSecurityInfo = nullptr;
  }
  {
    // Gone and never back, while another drive stays listed the whole time.
    Attach({kFirst, kSecond});
    fake.resetAbsentListings = 1000;
    clock.sleeps.clear();
    EXPECT_EQ(EraseAndFormat(bridge, 0, 5), EraseOutcome::kDriveDidNotReturn);
    EXPECT_EQ(clock.sleeps.size(), 5u);
    EXPECT_EQ(fake.CountCalls("AP_DiskPartition"), 0);
    fake.absentListings.clear();
    fake.resetAbsentListings = 1;
  }
  {
    // A reset that never takes the drive off the bus: nothing shows that the
    // drive restarted, so nothing is formatted.
    Attach({kFirst, kSecond});
    fake.chipReset = [](char*) { return 1; };
    EXPECT_EQ(EraseAndFormat(bridge, 0, 5), EraseOutcome::kDriveDidNotReturn);
    EXPECT_EQ(fake.CountCalls("AP_DiskPartition"), 0);
    fake.chipReset = nullptr;
  }
  {
    Attach({kFirst, kSecond});
    fake.partition = [](char*) { return 0; };
    EXPECT_EQ(EraseAndFormat(bridge, 0), EraseOutcome::kPartitionFailed);
    EXPECT_EQ(fake.CountCalls("AP_FormatDisk"), 0);
    fake.partition = nullptr;
  }
  {
    Attach({kFirst, kSecond});
    fake.format = [](char*) { return 0; };
    EXPECT_EQ(EraseAndFormat(bridge, 0), EraseOutcome::kFormatFailed);
  }
  {
    // A slot the listing does not fill names no drive.
    Attach({kFirst, kSecond});
    EXPECT_EQ(EraseAndFormat(bridge, 5), EraseOutcome::kEraseFailed);
    EXPECT_TRUE(fake.Calls().empty());
  }
}

// A disk formatting that knows one drive's disk and notes what it is asked.
class RecordingDiskFormatting : public platform::DiskFormatting {
 public:
  std::string WholeDiskOf(const std::string& symbol, const std::string& modelPrefix) override {
    return symbol == "/dev/sg4" && modelPrefix == "ORLU SSD" ? "/dev/sdz" : "";
  }
  bool PartitionWholeDisk(const std::string& disk) override {
    calls.push_back("partition " + disk);
    return partitionOk;
  }
  bool FormatOnlyPartition(const std::string& disk, const std::string& fsType,
                           const std::string& label) override {
    calls.push_back("format " + disk + " " + fsType + " " + label);
    return formatOk;
  }
  std::vector<std::string> calls;
  bool partitionOk = true;
  bool formatOk = true;
};

// A drive on a disk of this system is partitioned and formatted by the
// system's disk service, never by the library (which would need raw access to
// the disk); the emulated drive beside it still goes to the library.
TEST_F(EraseAndFormatTest, ADriveOnASystemDiskIsFormattedByTheDiskService) {
  RecordingDiskFormatting disks;
  bridge.SetDiskFormatting(disks);
  struct Case {
    const char* name;
    bool partitionOk, formatOk;
    EraseOutcome outcome;
    std::vector<std::string> calls;
  } const cases[] = {
      {"done", true, true, EraseOutcome::kDone,
       {"partition /dev/sdz", "format /dev/sdz exfat ORLU QX500"}},
      {"partition refused", false, true, EraseOutcome::kPartitionFailed, {"partition /dev/sdz"}},
      {"format refused", true, false, EraseOutcome::kFormatFailed,
       {"partition /dev/sdz", "format /dev/sdz exfat ORLU QX500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attach({kFirst, "/dev/sg4"});
    disks.calls.clear();
    disks.partitionOk = c.partitionOk;
    disks.formatOk = c.formatOk;
    EXPECT_EQ(EraseAndFormat(bridge, 1), c.outcome);
    EXPECT_EQ(disks.calls, c.calls);
    EXPECT_EQ(fake.CountCalls("AP_DiskPartition") + fake.CountCalls("AP_FormatDisk"), 0);
  }
  Attach({kFirst, "/dev/sg4"});
  disks.calls.clear();
  EXPECT_EQ(EraseAndFormat(bridge, 0), EraseOutcome::kDone);
  EXPECT_TRUE(disks.calls.empty());
  EXPECT_EQ(fake.partitioned, std::vector<std::string>{kFirst});
  EXPECT_EQ(fake.formatted, std::vector<std::string>{kFirst});
}

// The format of a drive an earlier run erased: the two last steps, on the
// drive named, wherever the listing puts it, and nothing else.
TEST_F(EraseAndFormatTest, TheFormatOfAnErasedDriveGoesToTheNamedDriveOnly) {
  struct Case {
    const char* name;
    int partitionResult;
    int formatResult;
    EraseOutcome outcome;
    std::vector<std::string> formatted;
  } const cases[] = {
      {"done", 1, 1, EraseOutcome::kDone, {kSecond}},
      {"partition fails", 0, 1, EraseOutcome::kPartitionFailed, {}},
      {"format fails", 1, 0, EraseOutcome::kFormatFailed, {kSecond}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attach({kFirst, kSecond, kThird});
    fake.partitioned.clear();
    fake.formatted.clear();
    fake.partition = [&](char*) { return c.partitionResult; };
    fake.format = [&](char*) { return c.formatResult; };
    BridgeApi::SymbolBuffer symbol = {};
    kSecond.copy(symbol, kSecond.size());
    fake.symbols = {kSecond, kThird, kFirst};  // listed anew meanwhile
    bridge.RefreshSymbolTable();
    EXPECT_EQ(PartitionAndFormat(bridge, symbol), c.outcome);
    EXPECT_EQ(fake.CountCalls("AP_EraseSecurityInfo") + fake.CountCalls("JMChipRstEx"), 0);
    EXPECT_EQ(fake.partitioned, std::vector<std::string>{kSecond});
    EXPECT_EQ(fake.formatted, c.formatted);
  }
}

}  // namespace
