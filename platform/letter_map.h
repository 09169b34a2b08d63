// Where drive letters lead on Linux: a folder with one entry per letter (a
// symlink "E" to the volume's folder, with optional "E.size" and "E.type"
// files beside it). The volume functions read it; whoever mounts volumes (the
// drive emulator here) writes it. On Windows the letters are the system's own;
// there the folder is only the emulator's record of what it mapped.
#pragma once

#include <string>

namespace platform {

// The drive emulator's folder: $DRIVESIM_DIR, else DefaultDriveSimDir().
std::string DriveSimDir();

// The emulator folder when $DRIVESIM_DIR is not set. Linux: in the user's
// runtime folder, else in the runtime folder systemd gives a system service
// (the first of $RUNTIME_DIRECTORY, its own alone), else a folder in /tmp of
// the user's own. Windows: "drivesim" in the user's local application data.
std::string DefaultDriveSimDir();

// $ORLU_LETTER_MAP, else "letters" in the emulator folder.
std::string LetterMapDir();

}  // namespace platform
