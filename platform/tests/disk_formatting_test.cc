/*
 * Tests two pieces. The first is WholeDiskOfNode, which works from a sysfs tree that FakeSysfs
 * builds in a temporary folder. The second is UdisksFormatting, which runs against FakeUdisks on a
 * private dbus-daemon. The formatting tests compare the service's recorded calls with the expected
 * strings, so both the order of steps and their absence after a failure are checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/test_dir.h"
#include "platform/tests/fake_udisks.h"
#include "platform/udisks_formatting.h"
#include "platform/whole_disk.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::TempDir;

// A sysfs of the test's own, laid out as the kernel does: the devices below
// /sys/devices, /sys/class/block and /sys/class/scsi_generic linking to them.
class FakeSysfs {
 public:
  // A USB disk `disk` with its partitions and SCSI generic node `generic`.
  void AddDisk(const std::string& disk, const std::string& model, const std::string& generic,
               std::vector<std::string> partitions = {}) {
    // The SCSI device sits below a USB host path, and the disk's block folder sits below it, as in
    // the kernel's layout.
    const fs::path scsi = root() / "devices/usb1/host0/target0/0:0:0:0" / disk;
    const fs::path blockDir = scsi / "block" / disk;
    fs::create_directories(blockDir);
    // A trailing newline is added, as sysfs files have.
    WriteFile(scsi / "model", model + "\n");
    fs::create_directories(root() / "class/block");
    fs::create_directory_symlink(blockDir, root() / "class/block" / disk);
    // The block folder's "device" link leads back to the SCSI device. The generic node's link does
    // the same, which is how both nodes meet at one device.
    fs::create_directory_symlink(scsi, blockDir / "device");
    for (const std::string& part : partitions) {
      fs::create_directories(blockDir / part);
      // Partitions are the block entries that have a "partition" file.
      WriteFile(blockDir / part / "partition", "1\n");
      fs::create_directory_symlink(blockDir / part, root() / "class/block" / part);
    }
    // An empty name means the disk has no SCSI generic node.
    if (!generic.empty()) {
      const fs::path node = scsi / "scsi_generic" / generic;
      fs::create_directories(node);
      fs::create_directory_symlink(scsi, node / "device");
      fs::create_directories(root() / "class/scsi_generic");
      fs::create_directory_symlink(node, root() / "class/scsi_generic" / generic);
    }
  }
  fs::path root() const { return dir.path(); }

 private:
  static void WriteFile(const fs::path& path, const std::string& text) {
    platform::testing::WriteFile(path.string(), text);
  }
  TempDir dir;
};

TEST(WholeDiskTest, FindsTheDriveDiskFromAnyOfItsNodesAndNothingElse) {
  FakeSysfs sys;
  // The model is padded with spaces. The test expects it to match "ORLU SSD" all the same.
  sys.AddDisk("sdb", "ORLU SSD        ", "sg2", {"sdb1", "sdb2"});
  // A disk with another model, which every one of its nodes must fail to match.
  sys.AddDisk("sda", "Samsung SSD 870 ", "sg0", {"sda1"});
  struct Case {
    const char* symbol;
    const char* disk;
  } const cases[] = {
      {"/dev/sg2", "/dev/sdb"},  // the bridge's SCSI generic node
      {"/dev/sdb", "/dev/sdb"},
      {"/dev/sdb2", "/dev/sdb"},
      // The system's own disk is never ours, whichever node names it.
      {"/dev/sg0", ""},
      {"/dev/sda", ""},
      {"/dev/sda1", ""},
      // An emulated drive, unknown nodes, and names that leave /dev.
      {"\\\\?\\usbstor#disk&ven_orlu&prod_ssd#ORLU100001&0#\\1", ""},
      {"/dev/sg9", ""},
      {"/dev/../sys/sdb", ""},
      {"/dev/", ""},
      {"sdb", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    // The third argument roots the lookup in the fake tree instead of /sys.
    EXPECT_EQ(platform::WholeDiskOfNode(c.symbol, "ORLU SSD", sys.root().string()), c.disk);
  }
}

constexpr char kBasicData[] = "ebd0a0a2-b9e5-4433-87c0-68b6b72699c7";

TEST(UdisksFormattingTest, PartitionsAndFormatsThroughTheDiskServiceLettingPolkitAsk) {
  FakeUdisks udisks;
  ASSERT_TRUE(udisks.busRunning()) << "no dbus-daemon";
  platform::UdisksFormatting formatting("/nonexistent", 5000);
  udisks.AddDisk("/dev/sdz", {"sdz1", "sdz2"});
  udisks.AddDisk("/dev/sdy", {"sdy1"});
  ASSERT_TRUE(udisks.Start());
  // Expected steps: a GPT table on the whole disk, then one partition at offset 1048576 (1024 ×
  // 1024) with size 0 and type kBasicData, then a format of the new partition. Each step carries "
  // ask", meaning user interaction was allowed. The disk starts with sdz1 and sdz2. The Format
  // call clears them in the fake, so the created partition is named sdz1 again.
  ASSERT_TRUE(formatting.PartitionWholeDisk("/dev/sdz")) << formatting.lastError();
  ASSERT_TRUE(formatting.FormatOnlyPartition("/dev/sdz", "exfat", "ORLU QX500"))
      << formatting.lastError();
  EXPECT_EQ(udisks.Calls(),
            (std::vector<std::string>{
                "Format sdz gpt ask",
                std::string("CreatePartition sdz offset=1048576 size=0 type=") + kBasicData + " ask",
                "Format sdz1 exfat label=ORLU QX500 ask",
            }));
}

TEST(UdisksFormattingTest, ARefusalOrAnUnclearDiskFailsAndWritesNothingFurther) {
  struct Case {
    const char* name;
    std::vector<std::string> partitions;
    const char* refused;
    bool partition;  // else the format
    std::vector<std::string> calls;
  } const cases[] = {
      {"authorisation dismissed", {}, "Format", true, {"Format sdz gpt ask"}},
      {"partition refused",
       {},
       "CreatePartition",
       true,
       {"Format sdz gpt ask",
        std::string("CreatePartition sdz offset=1048576 size=0 type=") + kBasicData + " ask"}},
      {"format refused", {"sdz1"}, "Format", false, {"Format sdz1 exfat label=L ask"}},
      {"no partition to format", {}, nullptr, false, {}},
      {"two partitions to choose from", {"sdz1", "sdz2"}, nullptr, false, {}},
  };
  for (const Case& c : cases) {
    // Each case gets its own service and bus, so recorded calls never carry over between cases.
    SCOPED_TRACE(c.name);
    FakeUdisks service;
    ASSERT_TRUE(service.busRunning());
    service.AddDisk("/dev/sdz", c.partitions);
    if (c.refused)
      service.Refuse(c.refused, "org.freedesktop.UDisks2.Error.NotAuthorizedDismissed");
    ASSERT_TRUE(service.Start());
    platform::UdisksFormatting f("/nonexistent", 5000);
    const bool ok = c.partition ? f.PartitionWholeDisk("/dev/sdz")
                                : f.FormatOnlyPartition("/dev/sdz", "exfat", "L");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(f.lastError().empty());
    // The list ends at the refused call, so nothing is sent after a refusal. The format cases also
    // show that formatting needs exactly one partition: with none or with two, no call is made.
    EXPECT_EQ(service.Calls(), c.calls);
  }
}

TEST(UdisksFormattingTest, AnUnknownDiskOrNoDiskServiceFails) {
  FakeUdisks udisks;
  ASSERT_TRUE(udisks.busRunning()) << "no dbus-daemon";
  platform::UdisksFormatting formatting("/nonexistent", 5000);
  // No service on the bus at all.
  EXPECT_FALSE(formatting.PartitionWholeDisk("/dev/sdz"));
  EXPECT_NE(formatting.lastError().find("ServiceUnknown"), std::string::npos)
      << formatting.lastError();
  // Only sdy is known, so sdz resolves to nothing.
  udisks.AddDisk("/dev/sdy");
  ASSERT_TRUE(udisks.Start());
  EXPECT_FALSE(formatting.PartitionWholeDisk("/dev/sdz"));
  EXPECT_FALSE(formatting.FormatOnlyPartition("/dev/sdz", "exfat", "L"));
  // ResolveDevice is never recorded, so an empty list means no Format or CreatePartition was sent.
  EXPECT_TRUE(udisks.Calls().empty());
}

}  // namespace
