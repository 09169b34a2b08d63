/*
 * Builds an UpdateConfig from an INI file, whose path is the one named by the environment variable
 * when that is set and not empty, or else the file beside the executable. Each key is read through
 * the platform profile reader. A missing or empty value keeps the struct's default, and so does a
 * number outside its range.
 */
#include "client/update/update_config.h"

#include <cstdlib>

#include "platform/process.h"
#include "platform/profile.h"

namespace update {
namespace {

// A whole decimal number in [low, high], else `fallback`.
int NumberIn(const std::string& text, int low, int high, int fallback) {
  // At most nine digits keep value * 10 below the int limit. Signs and spaces are not digits, so
  // "-1" falls back.
  if (text.empty() || text.size() > 9) return fallback;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high ? value : fallback;
}

std::string Read(const char* section, const char* key, const std::string& fallback,
                 const std::string& path) {
  const std::string value = platform::GetPrivateProfileString(section, key, "", path);
  return value.empty() ? fallback : value;
}

}  // namespace

std::string UpdateConfigPath() {
  const char* named = std::getenv("ORLUSSD_CONFIG");
  if (named && *named) return named;
  return platform::ExecutableDir() + "/ORLUSSD.ini";
}

UpdateConfig LoadUpdateConfig() {
  const std::string path = UpdateConfigPath();
  UpdateConfig config;
  config.host = Read("Update", "Host", config.host, path);
  config.port = NumberIn(Read("Update", "Port", "", path), 1, 65535, config.port);
  config.caFile = Read("Update", "CaFile", "", path);
  config.timeoutSeconds =
      NumberIn(Read("Update", "TimeoutSeconds", "", path), 1, 3600, config.timeoutSeconds);
  config.website = Read("Links", "Website", config.website, path);
  config.warranty = Read("Links", "Warranty", config.warranty, path);
  config.support = Read("Links", "Support", config.support, path);
  return config;
}

}  // namespace update
