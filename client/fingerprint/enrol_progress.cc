#include "client/fingerprint/enrol_progress.h"

#include <algorithm>

#include "platform/text.h"

namespace fingerprint {
namespace {

// fp0.png (nothing yet) to fp4.png (four captures; the fifth ends the run).
constexpr long kLastPicture = 4;
constexpr long kPercentPerCapture = 21;

long Shown(long captures) { return std::clamp(captures, 0L, kLastPicture); }

}  // namespace

std::u16string ProgressPicture(long captures) {
  return u"file='fp" + platform::Utf8ToUtf16(std::to_string(Shown(captures))) + u".png'";
}

std::u16string ProgressPercent(long captures) {
  return platform::Utf8ToUtf16(std::to_string(kPercentPerCapture * Shown(captures))) + u"%";
}

}  // namespace fingerprint
