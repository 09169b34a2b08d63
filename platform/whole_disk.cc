#include "platform/whole_disk.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace platform {

namespace {

namespace fs = std::filesystem;

// A kernel device name: no path of its own, nothing that climbs out of /dev.
bool IsDeviceName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.' || c == ':' || c == '!';
    if (!plain) return false;
  }
  return true;
}

// The disk a SCSI generic node drives: the one block device below it.
std::string DiskOfGenericNode(const fs::path& sys, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(sys / "class/scsi_generic" / name / "device/block", ec);
  if (ec) return {};
  std::string disk;
  for (const auto& entry : it) {
    if (!disk.empty()) return {};  // more than one: not a plain disk
    disk = entry.path().filename().string();
  }
  return disk;
}

// The disk a block device belongs to: itself, or a partition's parent.
std::string DiskOfBlockDevice(const fs::path& sys, const std::string& name) {
  std::error_code ec;
  const fs::path device = sys / "class/block" / name;
  if (!fs::exists(device, ec)) return {};
  if (!fs::exists(device / "partition", ec)) return name;
  const fs::path real = fs::canonical(device, ec);
  if (ec) return {};
  return real.parent_path().filename().string();
}

std::string DiskModel(const fs::path& sys, const std::string& disk) {
  std::ifstream in(sys / "class/block" / disk / "device/model");
  std::string model;
  std::getline(in, model);
  return model;
}

}  // namespace

std::string WholeDiskOfNode(const std::string& node, const std::string& modelPrefix,
                            const std::string& sysRoot) {
  constexpr std::string_view kDev = "/dev/";
  if (node.compare(0, kDev.size(), kDev) != 0) return {};
  const std::string name = node.substr(kDev.size());
  if (!IsDeviceName(name)) return {};
  const fs::path sys(sysRoot);
  std::error_code ec;
  std::string disk = fs::exists(sys / "class/scsi_generic" / name, ec)
                         ? DiskOfGenericNode(sys, name)
                         : DiskOfBlockDevice(sys, name);
  if (!IsDeviceName(disk) || !fs::exists(sys / "class/block" / disk, ec)) return {};
  if (modelPrefix.empty() || DiskModel(sys, disk).compare(0, modelPrefix.size(), modelPrefix) != 0)
    return {};
  return std::string(kDev) + disk;
}

}  // namespace platform
