// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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
inline bool PlainUtf8(std::string_view text, std::size_t* units) {
  *units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead == 0) return false;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    *units += code >= 0x10000 ? 2 : 1;
    i += length;
  }
  return true;
}

}  // namespace fuzz
