#include "client/presentation/display_mode.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "client/presentation/language_text.h"
#include "platform/profile.h"

namespace presentation {
namespace {

// The user's own copy of the mode file. An installed client's language
// folder belongs to the system, where an ordinary user cannot write; the
// choice is kept here instead. Empty when the user has no home to keep it in.
std::string UserModeFilePath() {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/ORLUSSD/" + std::string(kModeFile);
}

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

bool WriteMode(const std::string& path, std::uint8_t darkMode) {
  try {
    return platform::WritePrivateProfileString(kFieldsSection, "mode", darkMode == 1 ? "1" : "0",
                                               path);
  } catch (const std::exception&) {
    return false;  // e.g. a folder where the file should be
  }
}

}  // namespace

std::uint8_t LoadDisplayMode() {
  const std::string user = UserModeFilePath();
  const std::string file = Exists(user) ? user : std::string(kModeFile);
  return GetLanguageText("mode", file) == u"1" ? 1 : 0;
}

bool SaveDisplayMode(std::uint8_t darkMode) {
  const std::string user = UserModeFilePath();
  // Once the user has a copy of their own, it is the one that counts.
  if (Exists(user)) return WriteMode(user, darkMode);
  if (WriteMode(LanguageFilePath(kModeFile), darkMode)) return true;
  if (user.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(user).parent_path(), error);
  return !error && WriteMode(user, darkMode);
}

}  // namespace presentation
