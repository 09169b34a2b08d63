/*
 * Picks the emulator folder: the user's runtime folder, then the service's, then a per-uid name in
 * /tmp.
 */
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/letter_map.h"

namespace platform {

std::string DefaultDriveSimDir() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    return std::string(run) + "/drivesim";
  if (const char* unit = std::getenv("RUNTIME_DIRECTORY"); unit && *unit == '/') {
    // Only the part before the first colon is kept: "/run/a:/run/b" gives /run/a/drivesim.
    const std::string first(unit, std::strcspn(unit, ":"));
    return first + "/drivesim";
  }
  return "/tmp/drivesim-" + std::to_string(::getuid());
}

}  // namespace platform
