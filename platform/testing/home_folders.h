// A home of a program's own for tests that start one: the folders a
// desktop program keeps its settings, caches and data in, below `root`, as
// environment changes ("NAME=value") for the program. What the program keeps
// there stays with the test, and nothing of the person running the tests
// (a mode chosen in an installed client, say) is read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::testing {

inline std::vector<std::string> OwnHomeEnvironment(const std::filesystem::path& root) {
  const std::filesystem::path home = root / "home";
  const std::vector<std::pair<std::string, std::filesystem::path>> folders = {
      {"HOME", home},
      {"XDG_CONFIG_HOME", home / ".config"},
      {"XDG_CACHE_HOME", home / ".cache"},
      {"XDG_DATA_HOME", home / ".local/share"},
      {"XDG_STATE_HOME", home / ".local/state"}};
  std::vector<std::string> env;
  for (const auto& [name, folder] : folders) {
    std::filesystem::create_directories(folder);
    env.push_back(name + "=" + folder.string());
  }
  // The person's session bus would start its services (dconf, the
  // accessibility bus) in the person's home.
  env.emplace_back("DBUS_SESSION_BUS_ADDRESS");
  return env;
}

}  // namespace platform::testing
