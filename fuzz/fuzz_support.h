// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace fuzz {

// A broken promise of the reader: ends the run with a crash input.
inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A private folder for the files a target hands to the code, made once per
// process under /dev/shm when there is one (fast), else under TMPDIR or /tmp,
// and removed when the process ends normally.
inline const std::string& ScratchDir() {
  static char made[512];
  static const std::string dir = [] {
    std::string base = "/dev/shm";
    if (std::ifstream("/dev/shm/.").fail()) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string pattern = base + "/orlu-fuzz-XXXXXX";
    if (pattern.size() >= sizeof made || !::mkdtemp(pattern.data())) std::abort();
    pattern.copy(made, pattern.size());
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(made, error);
    });
    return pattern;
  }();
  return dir;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) std::abort();
}

// Strict UTF-8 without 0 bytes; `units` receives its length in UTF-16 units.
// Valid text is exactly the text that survives the system's own conversion
// there and back (a malformed sequence comes back as U+FFFD).
inline bool PlainUtf8(std::string_view text, std::size_t* units) {
  const std::u16string wide = platform::Utf8ToUtf16(text);
  *units = wide.size();
  return text.find('\0') == std::string_view::npos && platform::Utf16ToUtf8(wide) == text;
}

}  // namespace fuzz
