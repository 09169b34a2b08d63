// Mounts and unmounts the emulated volumes: a drive letter per present drive
// that has one (see letter_entry.h for what a letter is on each system), with
// "E.size" beside it in the letter map when the drive was given a size.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "emulator/daemon/world.h"

namespace drivesim {

class LetterMapWriter {
 public:
  explicit LetterMapWriter(std::string letter_dir);

  // Publishes every present drive that has a letter and withdraws the others.
  void Sync(const World& world, std::int64_t now_ms);
  void Withdraw(const Drive& drive);
  // At start-up: removes entries a previous daemon left for these drives.
  void WithdrawLeftovers(const World& world);
  // Withdraws everything this writer published (daemon stop).
  void WithdrawAll(const World& world);

 private:
  void Publish(const Drive& drive);

  std::string letter_dir_;
  std::set<int> published_;  // drive ids
};

}  // namespace drivesim
