#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "emulator/protocol/daemon_transport.h"
#include "emulator/protocol/socket_io.h"
#include "platform/letter_map.h"

namespace drivesim {

namespace {

class Socket {
 public:
  Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string DaemonAddress() { return platform::DriveSimDir() + "/daemon.sock"; }

std::optional<std::string> ExchangeWithDaemon(const std::string& line, int timeout_ms) {
  const std::string path = DaemonAddress();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  Socket socket;
  if (socket.fd() < 0) return std::nullopt;
  SetSocketTimeouts(socket.fd(), timeout_ms);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  // Anyone can make the folder in /tmp a caller without a runtime folder
  // falls back to, and listen there: only a daemon of the caller's own user,
  // or root's, is believed.
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  if (::getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 ||
      (peer.uid != ::geteuid() && peer.uid != 0))
    return std::nullopt;
  if (!WriteAll(socket.fd(), line)) return std::nullopt;
  return ReadLine(socket.fd());
}

}  // namespace drivesim
