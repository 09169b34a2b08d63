// A private temporary folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/known_folders.h"

namespace platform::testing {

// Each test gets a fresh folder from MakeTemporaryFolder. The folder and everything in it is
// removed on destruction.
class TempDir {
 public:
  TempDir() : path_(MakeTemporaryFolder("orlu-platform-")) {}
  ~TempDir() {
    std::error_code ec;
    // The error_code overload never throws, so a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Joins with "/" and returns a string, not a filesystem path.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode, so no newline translation happens. A write failure goes unreported.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that is missing or unreadable reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace platform::testing
