// Starts `program daemon` detached from the caller: nobody's child, with
// standard input empty and standard output and error appended to the daemon
// log, and none of the caller's other files or pipes (a caller reading our
// output through a pipe must see it close when we end).
#pragma once

#include <string>

namespace drivesim {

// False when the process could not be started.
bool SpawnDaemonProcess(const std::string& program, const std::string& log_path);

}  // namespace drivesim
