// How callers reach the daemon of the current emulator folder: a Unix socket
// in the folder on Linux, a named pipe named after the folder on Windows (so
// daemons of different folders run side by side). One request line and one
// reply line per connection.
#pragma once

#include <optional>
#include <string>

namespace drivesim {

// Where the daemon of the current emulator folder listens.
std::string DaemonAddress();

// Connects to the daemon, sends `line` (ending with '\n') and returns its reply
// line without the line break. nullopt when the daemon cannot be reached, does
// not answer within `timeout_ms`, or runs as neither this user nor the system.
std::optional<std::string> ExchangeWithDaemon(const std::string& line, int timeout_ms);

}  // namespace drivesim
