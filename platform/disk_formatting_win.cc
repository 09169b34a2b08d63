// On Windows the bridge library partitions and formats the drive's disk
// itself, as its maker intends: no disk of this system is handed to
// another formatter, so every drive takes the library's way.
#include "platform/disk_formatting.h"

namespace platform {
namespace {

class LibraryFormatsDisks final : public DiskFormatting {
 public:
  std::string WholeDiskOf(const std::string&, const std::string&) override { return {}; }
  bool PartitionWholeDisk(const std::string&) override { return false; }
  bool FormatOnlyPartition(const std::string&, const std::string&, const std::string&) override {
    return false;
  }
};

}  // namespace

DiskFormatting& SystemDiskFormatting() {
  static LibraryFormatsDisks formatting;
  return formatting;
}

}  // namespace platform
