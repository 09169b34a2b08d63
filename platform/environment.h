// This process's environment and what it says about the session, in UTF-8 on
// Linux and Windows alike (on Windows read and written wide, so no code page
// stands between).
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of `name`; nothing when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);
// Sets `name` for this process and the programs it starts; false on a
// failure (an empty name or one holding '=').
bool SetEnvironmentValue(const std::string& name, const std::string& value);
bool UnsetEnvironmentValue(const std::string& name);

// Whether a window this process opens can be seen: on Linux the session names
// a display (DISPLAY or WAYLAND_DISPLAY); on Windows the process's window
// station is the visible one (a service's is not).
bool SessionHasDisplay();

}  // namespace platform
