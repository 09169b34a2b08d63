// Which whole disk a device node belongs to, read from sysfs.
#pragma once

#include <string>

namespace platform {

// `node` is "/dev/NAME" of a SCSI generic node, a disk or a partition. The
// node of the whole disk behind it ("/dev/sdb") when that disk's model starts
// with `modelPrefix`; empty when `node` is no such device node or the model
// differs. `sysRoot` is where sysfs is mounted.
std::string WholeDiskOfNode(const std::string& node, const std::string& modelPrefix,
                            const std::string& sysRoot = "/sys");

}  // namespace platform
