#include "client/fingerprint/fingerprint_names.h"

#include <algorithm>

#include "common/bridge/custom_data_block.h"
#include "platform/text.h"

namespace fingerprint {

std::string DefaultFingerprintName(std::string_view base, const std::vector<std::string>& taken) {
  std::vector<std::string> stored;
  stored.reserve(taken.size());
  for (const std::string& name : taken) stored.push_back(StoredUserName(name));
  const std::u16string wideBase = platform::Utf8ToUtf16(base);
  // At most as many tries as there are names, plus one.
  for (int n = 1;; ++n) {
    const std::u16string number = platform::Utf8ToUtf16(std::to_string(n));
    // Within the stored length and whole characters: stored as it is.
    const std::string candidate = platform::Utf16ToUtf8(
        std::u16string(platform::TruncateUtf16(wideBase, kNameUnits - number.size())) + number);
    if (std::find(stored.begin(), stored.end(), candidate) == stored.end()) return candidate;
  }
}

}  // namespace fingerprint
