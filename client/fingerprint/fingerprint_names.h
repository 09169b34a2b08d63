// Names of enrolled fingers as the list page shows and stores them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fingerprint {

// The first of "<base>1", "<base>2", ... that no existing name holds once cut
// to what the drive keeps of a name (15 UTF-16 units). A base too long for
// the number is shortened so the number always survives the cut. UTF-8.
std::string DefaultFingerprintName(std::string_view base, const std::vector<std::string>& taken);

}  // namespace fingerprint
