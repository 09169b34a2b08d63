/*
 * Resolves the emulator and letter-map folders, taking a non-empty environment variable when one
 * is set, else a default.
 */
#include "platform/letter_map.h"

#include <cstdlib>

namespace platform {

std::string DriveSimDir() {
  if (const char* dir = std::getenv("DRIVESIM_DIR"); dir && *dir) return dir;
  return DefaultDriveSimDir();
}

std::string LetterMapDir() {
  if (const char* map = std::getenv("ORLU_LETTER_MAP"); map && *map) return map;
  return DriveSimDir() + "/letters";
}

}  // namespace platform
