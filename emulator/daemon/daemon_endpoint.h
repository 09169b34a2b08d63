// Where the daemon takes its callers' requests: the Unix socket in the
// emulator folder on Linux, the folder's named pipe on Windows
// (DaemonAddress()). One caller at a time; one request line, one reply line.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace drivesim {

class DaemonEndpoint {
 public:
  // Listens at DaemonAddress(); nullptr, with the reason in `error`, when that
  // fails.
  static std::unique_ptr<DaemonEndpoint> Listen(std::string* error);
  ~DaemonEndpoint();
  DaemonEndpoint(const DaemonEndpoint&) = delete;
  DaemonEndpoint& operator=(const DaemonEndpoint&) = delete;

  // Waits at most `timeout_ms` for a caller; answers the one that comes with
  // serve(its request line). False when listening broke down for good.
  bool ServeNext(int timeout_ms, const std::function<std::string(const std::string&)>& serve);
  // False once the address is no longer this daemon's: on Linux a daemon
  // started for a fresh folder replaced the socket; on Windows the emulator
  // folder is gone.
  bool StillOurs() const;
  // Stops listening and removes the address.
  void Close();

 private:
  struct State;
  explicit DaemonEndpoint(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace drivesim
