/*
 * Reads and changes the environment through getenv, setenv and unsetenv, passing names and values
 * through as bytes.
 */
#include "platform/environment.h"

#include <stdlib.h>

namespace platform {

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironmentValue(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

bool SessionHasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    // A variable that is set but empty counts as no display.
    if (const char* value = ::getenv(name); value && *value) return true;
  }
  return false;
}

}  // namespace platform
