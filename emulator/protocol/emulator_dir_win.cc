#include <filesystem>
#include <system_error>

#include "emulator/protocol/paths.h"
#include "platform/utf8_path.h"

namespace drivesim {

// The folder inherits its parent's access list: a test's folder is its
// account's alone; the machine's emulator under ProgramData is readable by all.
void MakeEmulatorDir() {
  std::error_code ec;
  std::filesystem::create_directories(platform::PathFromUtf8(platform::DriveSimDir()), ec);
}

}  // namespace drivesim
