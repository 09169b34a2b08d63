// Partitioning and formatting a whole disk of this system. The seat user has
// no raw access to a drive's disk, so these go through the system's disk
// service, which asks for the same authorisation as any other disk tool.
#pragma once

#include <string>

namespace platform {

class DiskFormatting {
 public:
  virtual ~DiskFormatting() = default;

  // The whole disk ("/dev/sdb") that a drive symbol names, when the symbol is
  // a device node of this system (the drive's SCSI generic node, its disk or
  // a partition of it) and that disk's model starts with `modelPrefix`.
  // Empty for anything else, an emulated drive's symbol among them.
  virtual std::string WholeDiskOf(const std::string& symbol, const std::string& modelPrefix) = 0;

  // A fresh partition table on `disk` with one partition over all of it.
  virtual bool PartitionWholeDisk(const std::string& disk) = 0;

  // Formats the one partition of `disk` with the file system `fsType`
  // ("exfat") and the volume label `label`. False when the disk has no
  // partition or more than one: which of several was meant is not guessed.
  virtual bool FormatOnlyPartition(const std::string& disk, const std::string& fsType,
                                   const std::string& label) = 0;
};

// The system's disk service on the system bus, disks found in /sys. On
// Windows none: the bridge library formats its drives itself there.
DiskFormatting& SystemDiskFormatting();

}  // namespace platform
