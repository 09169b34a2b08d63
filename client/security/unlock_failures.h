// The count of failed password unlocks in a row. One count for the whole
// process, not one per drive or per window: it is reset by a successful
// unlock, a finger that opens the drive and every device arrival, and the
// eleventh failure in a row and every one after it eject the drives.
#pragma once

namespace security {

class UnlockFailureCount {
 public:
  UnlockFailureCount() = default;
  explicit UnlockFailureCount(int count) : count_(count) {}

  // The process's count (UI thread only).
  static UnlockFailureCount& ProcessWide();

  int count() const { return count_; }
  // One more failure; returns the count before it.
  int RecordFailure() { return count_++; }
  void Reset() { count_ = 0; }

 private:
  int count_ = 0;
};

}  // namespace security
