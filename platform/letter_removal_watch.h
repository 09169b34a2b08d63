// Notes whether one drive letter left the letter map, for a caller that asks
// now and then instead of running a thread: a wait that must know a drive
// went off the bus even when it came back between two of its looks. On
// Windows the letter is the system's and its removal is the device broadcast
// (the folder is not used there).
#pragma once

#include <memory>
#include <string>

#include "platform/letter_map.h"

namespace platform {

class LetterRemovalWatch {
 public:
  // Watches from now on. A letter that is not a letter, or a folder that
  // cannot be watched, gives a watch that never sees a removal.
  explicit LetterRemovalWatch(char letter, const std::string& folder = LetterMapDir());
  ~LetterRemovalWatch();
  LetterRemovalWatch(const LetterRemovalWatch&) = delete;
  LetterRemovalWatch& operator=(const LetterRemovalWatch&) = delete;

  bool Watching() const;
  // True once the letter has been removed (or renamed away) since the watch
  // began; reads what the system queued, without waiting.
  bool Removed();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
