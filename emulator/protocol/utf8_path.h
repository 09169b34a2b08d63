// Paths are UTF-8 text in the emulator's code; these build a path from such
// text and back without the system's code page in between.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace drivesim {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string PathUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace drivesim
