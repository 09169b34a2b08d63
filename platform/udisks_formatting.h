// DiskFormatting through udisks2 on the system bus. udisks asks polkit before
// it writes a disk, and every call here lets polkit ask the user, so the
// user authorises the write as with any other disk tool.
#pragma once

#include <string>

#include "platform/disk_formatting.h"

namespace platform {

class UdisksFormatting : public DiskFormatting {
 public:
  // `sysRoot`: where sysfs is mounted. `writeTimeoutMs`: how long a call that
  // writes the disk may take, the user's answer to the authorisation
  // prompt included.
  explicit UdisksFormatting(std::string sysRoot = "/sys", int writeTimeoutMs = 10 * 60 * 1000);

  std::string WholeDiskOf(const std::string& symbol, const std::string& modelPrefix) override;
  bool PartitionWholeDisk(const std::string& disk) override;
  bool FormatOnlyPartition(const std::string& disk, const std::string& fsType,
                           const std::string& label) override;

  // Why the last call failed: the bus's or udisks's error name and text.
  const std::string& lastError() const { return lastError_; }

 private:
  std::string sysRoot_;
  int writeTimeoutMs_;
  std::string lastError_;
};

}  // namespace platform
