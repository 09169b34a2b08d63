// One drive letter made to lead to a drive's volume folder, and undone. On
// Linux the letter map is the system's letters: "E" a symlink to the folder.
// On Windows the letter is mapped for real and the system's windows are told
// with the device broadcast, as when a drive is plugged in or pulled; the
// letter map then keeps "E" as a file naming the folder, our record of it. A
// letter map of its own ($ORLU_LETTER_MAP, a test's) keeps only that record
// on Windows: the system's letters are one set for every test running.
#pragma once

#include <string>

#include "emulator/daemon/drive.h"

namespace drivesim {

// False when the letter could not be made to lead to the folder.
bool PublishLetter(const std::string& letter_dir, const Drive& drive);
// Only the drive's own letter: another drive may have been given it since.
void WithdrawLetter(const std::string& letter_dir, const Drive& drive);
// The system uses the letter for something of its own (never on Linux, whose
// letters are the map's alone).
bool SystemUsesLetter(char letter);

}  // namespace drivesim
