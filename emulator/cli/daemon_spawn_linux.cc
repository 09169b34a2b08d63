/*
 * Double-forks so the daemon ends up in its own session. The first child calls setsid, forks again
 * and exits. The grandchild takes /dev/null as input, appends its output to the log (or /dev/null
 * if the log cannot be opened), closes every descriptor from 3 up, and execs `program daemon`. The
 * result is true once the first fork succeeds: an exec failure shows only as exit code 127 of a
 * grandchild nobody waits for.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator/cli/daemon_spawn.h"

namespace drivesim {

// Double fork so the daemon is nobody's child and keeps none of our
// descriptors.
bool SpawnDaemonProcess(const std::string& program, const std::string& log_path) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    const int null_in = ::open("/dev/null", O_RDONLY);
    // Created with 0600 when missing, so only the owner can read the log.
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(null_in, STDIN_FILENO);
    ::dup2(log >= 0 ? log : null_in, STDOUT_FILENO);
    ::dup2(log >= 0 ? log : null_in, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    ::execl(program.c_str(), "drivesim", "daemon", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Reaps the intermediate child, which exits at once, so it does not stay a zombie.
  int status = 0;
  ::waitpid(child, &status, 0);
  return true;
}

}  // namespace drivesim
