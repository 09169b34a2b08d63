/*
 * Keeps the letter map in step with the world. For each drive, Sync compares whether it should
 * show a letter (a nonzero letter and present now) with whether its id is in published_, and only
 * a difference publishes or withdraws. WithdrawLeftovers withdraws every drive whatever the set
 * holds, while WithdrawAll withdraws only the recorded ones.
 */
#include "emulator/daemon/letter_map_writer.h"

#include "emulator/daemon/letter_entry.h"

namespace drivesim {

LetterMapWriter::LetterMapWriter(std::string letter_dir) : letter_dir_(std::move(letter_dir)) {}

void LetterMapWriter::Sync(const World& world, std::int64_t now_ms) {
  for (const Drive& drive : world.drives) {
    const bool wanted = drive.letter != 0 && world.IsPresent(drive, now_ms);
    const bool shown = published_.count(drive.id) != 0;
    if (wanted && !shown) Publish(drive);
    if (!wanted && shown) Withdraw(drive);
  }
}

void LetterMapWriter::Publish(const Drive& drive) {
  // The id is recorded only when PublishLetter succeeds, so a failed publish is tried again at the
  // next Sync.
  if (PublishLetter(letter_dir_, drive)) published_.insert(drive.id);
}

void LetterMapWriter::Withdraw(const Drive& drive) {
  published_.erase(drive.id);
  if (drive.letter != 0) WithdrawLetter(letter_dir_, drive);
}

void LetterMapWriter::WithdrawLeftovers(const World& world) {
  for (const Drive& drive : world.drives) Withdraw(drive);
}

void LetterMapWriter::WithdrawAll(const World& world) {
  for (const Drive& drive : world.drives) {
    if (published_.count(drive.id) != 0) Withdraw(drive);
  }
}

}  // namespace drivesim
