/*
 * Writes the text to a temporary file named after the target plus ".tmp" and the process id, then
 * renames it over the target. If the write or the rename fails, the temporary file is removed and
 * false is returned.
 */
#include "emulator/daemon/whole_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/utf8_path.h"
#include "platform/process.h"

namespace drivesim {

bool WriteWholeFile(const std::string& path, const std::string& text) {
  const std::filesystem::path temp =
      platform::PathFromUtf8(path + ".tmp" + std::to_string(platform::CurrentProcessId()));
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, platform::PathFromUtf8(path), ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace drivesim
