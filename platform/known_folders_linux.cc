/*
 * Finds the user's folders from environment variables and the XDG user-dirs file. Each getter
 * builds on AbsoluteFrom and HomeFolder, so an unset or relative variable falls back as the header
 * describes.
 */
#include "platform/known_folders.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {
namespace {

// The value of `name` when it is an absolute path.
std::string AbsoluteFrom(const char* name) {
  const char* value = ::getenv(name);
  return value && value[0] == '/' ? value : "";
}

// The absolute value of `variable`, else home plus fallback (for example /home/u/.cache); empty
// when HOME is unusable.
std::string UnderHome(const char* variable, const char* fallback) {
  if (std::string set = AbsoluteFrom(variable); !set.empty()) return set;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/" + fallback;
}

}  // namespace

std::string HomeFolder() { return AbsoluteFrom("HOME"); }
std::string ConfigFolder() { return UnderHome("XDG_CONFIG_HOME", ".config"); }
std::string CacheFolder() { return UnderHome("XDG_CACHE_HOME", ".cache"); }

std::string DownloadsFolder() {
  const std::string home = HomeFolder();
  const std::string config = ConfigFolder();
  std::error_code error;
  if (!config.empty()) {
    std::ifstream dirs(config + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
      const std::string key = "XDG_DOWNLOAD_DIR=\"";
      // Only lines of the form XDG_DOWNLOAD_DIR="..." are used; the prefix check ensures the line
      // is not empty before back() runs.
      if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
      std::string value = line.substr(key.size(), line.size() - key.size() - 1);
      // "$HOME/Dl" with home /home/u becomes /home/u/Dl; a value naming no existing folder is
      // skipped.
      if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
      if (std::filesystem::is_directory(value, error)) return value;
    }
  }
  if (!home.empty() && std::filesystem::is_directory(home + "/Downloads", error))
    return home + "/Downloads";
  return home;
}

std::string TemporaryFolder() {
  std::string folder = AbsoluteFrom("TMPDIR");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? "/tmp" : folder;
}

std::string MakeTemporaryFolder(const std::string& prefix) {
  // mkdtemp replaces the six X's with random characters and creates the folder with mode 0700 in a
  // writable buffer; on failure the result is empty.
  std::string pattern = TemporaryFolder() + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return ::mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

}  // namespace platform
