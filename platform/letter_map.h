// Where drive letters lead on Linux: a folder with one entry per letter (a
// symlink "E" to the volume's folder, with optional "E.size" and "E.type"
// files beside it). The volume functions read it; whoever mounts volumes (the
// drive emulator here) writes it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

// $DRIVESIM_DIR, else in the user's runtime folder, else in the runtime
// folder systemd gives a system service (the first of $RUNTIME_DIRECTORY, its
// own alone), else a folder in /tmp.
inline std::string DriveSimDir() {
  if (const char* dir = std::getenv("DRIVESIM_DIR"); dir && *dir) return dir;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    return std::string(run) + "/drivesim";
  if (const char* unit = std::getenv("RUNTIME_DIRECTORY"); unit && *unit == '/') {
    const std::string first(unit, std::strcspn(unit, ":"));
    return first + "/drivesim";
  }
  return "/tmp/drivesim-" + std::to_string(::getuid());
}

inline std::string LetterMapDir() {
  if (const char* map = std::getenv("ORLU_LETTER_MAP"); map && *map) return map;
  return DriveSimDir() + "/letters";
}

}  // namespace platform
