/*
 * Serves the daemon endpoint on Linux as a Unix stream socket at DaemonAddress(). Listen binds the
 * socket and records its inode, and StillOurs compares against that inode. ServeNext polls for one
 * caller and answers a single request line per connection. Close shuts the socket and removes its
 * path.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "emulator/daemon/daemon_endpoint.h"
#include "emulator/protocol/daemon_transport.h"
#include "emulator/protocol/socket_io.h"

namespace drivesim {

namespace {

constexpr int kClientTimeoutMs = 2000;

// Owns one descriptor and closes it on destruction or Reset, so early returns in Listen and
// ServeNext leave nothing open.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

struct DaemonEndpoint::State {
  std::string path;
  ino_t inode = 0;
  FileDescriptor listener;
};

DaemonEndpoint::DaemonEndpoint(std::unique_ptr<State> state) : state_(std::move(state)) {}
DaemonEndpoint::~DaemonEndpoint() = default;

std::unique_ptr<DaemonEndpoint> DaemonEndpoint::Listen(std::string* error) {
  auto state = std::make_unique<State>();
  state->path = DaemonAddress();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL copied below.
  if (state->path.size() >= sizeof address.sun_path) {
    *error = "cannot listen on " + state->path + ": the path is too long";
    return nullptr;
  }
  std::memcpy(address.sun_path, state->path.c_str(), state->path.size() + 1);
  state->listener.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = state->listener.get();
  if (fd < 0) {
    *error = "cannot listen on " + state->path + ": " + std::strerror(errno);
    return nullptr;
  }
  ::unlink(state->path.c_str());
  // The stale path is unlinked first because bind fails on an existing path.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0) {
    *error = "cannot listen on " + state->path + ": " + std::strerror(errno);
    return nullptr;
  }
  ::chmod(state->path.c_str(), 0600);
  // The inode recorded here is what StillOurs compares against.
  struct stat info {};
  ::stat(state->path.c_str(), &info);
  state->inode = info.st_ino;
  return std::unique_ptr<DaemonEndpoint>(new DaemonEndpoint(std::move(state)));
}

bool DaemonEndpoint::ServeNext(int timeout_ms,
                               const std::function<std::string(const std::string&)>& serve) {
  pollfd waiting{state_->listener.get(), POLLIN, 0};
  const int ready = ::poll(&waiting, 1, timeout_ms);
  // A poll interrupted by a stop signal is not a breakdown; the caller's loop then sees the flag.
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  FileDescriptor client(::accept4(state_->listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (client.get() < 0) return true;
  // A caller that connects but stays silent is dropped after 2000 ms instead of holding up the
  // daemon.
  SetSocketTimeouts(client.get(), kClientTimeoutMs);
  const auto line = ReadLine(client.get());
  // No reply is written when no line arrived.
  if (line) WriteAll(client.get(), serve(*line));
  return true;
}

// Still ours: a daemon started for a fresh folder replaces the socket.
bool DaemonEndpoint::StillOurs() const {
  struct stat info {};
  return ::stat(state_->path.c_str(), &info) == 0 && info.st_ino == state_->inode;
}

void DaemonEndpoint::Close() {
  state_->listener.Reset();
  ::unlink(state_->path.c_str());
}

}  // namespace drivesim
