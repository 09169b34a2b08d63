// The enrolment page's progress display: which picture and percentage a count
// of accepted captures shows, and the throttle that lets only every sixth
// update request change them.
#pragma once

#include <string>

namespace fingerprint {

// Counts update requests for the life of the window; only a request that
// finds five before it changes the display, and that one starts the count
// again. Resetting the display leaves the count alone.
class ProgressThrottle {
 public:
  bool Request() {
    if (pending_ == kLetThrough) {
      pending_ = 0;
      return true;
    }
    ++pending_;
    return false;
  }

 private:
  static constexpr int kLetThrough = 5;
  int pending_ = 0;
};

// The picture for `captures` accepted captures ("file='fp2.png'"), and the
// percentage ("42%"). Counts outside the pictures drawn are held to them.
std::u16string ProgressPicture(long captures);
std::u16string ProgressPercent(long captures);

}  // namespace fingerprint
