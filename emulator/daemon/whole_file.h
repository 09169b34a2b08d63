// Files the daemon replaces whole: written beside under a temporary name and
// renamed over the old one, so a reader (or a daemon killed half-way) never
// sees half of one.
#pragma once

#include <string>

namespace drivesim {

// False, with the old file untouched, when writing or renaming failed.
bool WriteWholeFile(const std::string& path, const std::string& text);

}  // namespace drivesim
