#include "client/fingerprint/fingerprint_names.h"

#include <algorithm>

#include "common/bridge/custom_data_block.h"
#include "platform/text.h"

namespace fingerprint {
namespace {

// What the drive keeps of a name.
std::u16string Stored(std::string_view utf8) {
  return std::u16string(platform::TruncateUtf16(platform::Utf8ToUtf16(utf8), kNameUnits));
}

}  // namespace

std::string DefaultFingerprintName(std::string_view base, const std::vector<std::string>& taken) {
  std::vector<std::u16string> stored;
  stored.reserve(taken.size());
  for (const std::string& name : taken) stored.push_back(Stored(name));
  const std::u16string wideBase = platform::Utf8ToUtf16(base);
  // At most as many tries as there are names, plus one.
  for (int n = 1;; ++n) {
    const std::u16string number = platform::Utf8ToUtf16(std::to_string(n));
    const std::u16string candidate =
        std::u16string(platform::TruncateUtf16(wideBase, kNameUnits - number.size())) + number;
    if (std::find(stored.begin(), stored.end(), candidate) == stored.end()) {
      return platform::Utf16ToUtf8(candidate);
    }
  }
}

}  // namespace fingerprint
