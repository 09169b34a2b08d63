/*
 * Creates the emulator folder and restricts it to its owner only when this call created it.
 */
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "emulator/protocol/paths.h"

namespace drivesim {

void MakeEmulatorDir() {
  const std::string dir = platform::DriveSimDir();
  std::error_code ec;
  if (std::filesystem::create_directories(dir, ec)) ::chmod(dir.c_str(), 0700);
}

}  // namespace drivesim
