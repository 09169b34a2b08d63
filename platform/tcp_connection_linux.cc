/*
 * ConnectTcp makes a socket, resolves the host within the deadline and connects without blocking
 * under poll. It then returns the socket to blocking mode with read and write timeouts set.
 * MakeNonBlocking and WaitForSocket serve callers that wait in their own steps instead.
 */
#include "platform/tcp_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/tcp_lookup.h"

namespace platform {
namespace {

// Closes fd if one was made and records why when error is given. Returns -1 for ConnectTcp to hand
// back.
int Fail(int fd, TcpConnectError* error, TcpConnectError why) {
  if (fd >= 0) ::close(fd);
  if (error) *error = why;
  return -1;
}

}  // namespace

std::optional<std::uint32_t> SystemNameLookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only IPv4 is requested, and the first address found is taken.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  const std::uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return address;
}

NativeFile ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout,
                      TcpConnectError* error, const NameLookup& lookup) {
  if (error) *error = TcpConnectError::kNone;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(-1, error, TcpConnectError::kNoSocket);
  const std::optional<std::uint32_t> found = LookupWithin(host, lookup, deadline);
  if (!found) return Fail(fd, error, TcpConnectError::kLookup);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = *found;
  address.sin_port = htons(static_cast<std::uint16_t>(port));

  // Connect without blocking, so that the wait is ours to bound: what the
  // lookup left of the time, and at least a moment.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // With a 5000 ms timeout and a lookup that took 4990 ms, connect waits 10 ms. A lookup that ran
  // over still leaves 1 ms, and the wait never exceeds the whole timeout.
  const int timeoutMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
      left.count(), 1, std::max<std::chrono::milliseconds::rep>(1, timeout.count())));
  // Later reads and writes get the full timeout, not the remainder: 2500 ms becomes 2 s and 500000
  // µs.
  const int limitMs =
      static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, timeout.count()));
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd pending{fd, POLLOUT, 0};
    // A poll that times out or fails leaves failure at ETIMEDOUT. A ready socket reports the
    // connect's own result through SO_ERROR, where 0 means connected.
    int failure = ETIMEDOUT;
    if (::poll(&pending, 1, timeoutMs) == 1) {
      socklen_t size = sizeof failure;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
    }
    rc = failure == 0 ? 0 : -1;
  }
  if (rc != 0) return Fail(fd, error, TcpConnectError::kConnect);
  ::fcntl(fd, F_SETFL, flags);
  // The original flags were restored just above, so reads and writes block again and these
  // timeouts bound them. TCP_NODELAY sends small writes at once.
  timeval limit{};
  limit.tv_sec = limitMs / 1000;
  limit.tv_usec = (limitMs % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool MakeNonBlocking(NativeFile socket) {
  const int fd = static_cast<int>(socket);
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

SocketWait WaitForSocket(NativeFile socket, bool forWrite, std::chrono::milliseconds limit) {
  pollfd ready{static_cast<int>(socket), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
  // The wait is capped at 60000 ms per call. A poll cut short by a signal counts as a timeout, so
  // the caller just waits again.
  const int ms =
      static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, 60000));
  const int rc = ::poll(&ready, 1, ms);
  if (rc == 0 || (rc < 0 && errno == EINTR)) return SocketWait::kTimedOut;
  // An error or a hang-up is for the next read or write to report.
  return rc > 0 ? SocketWait::kReady : SocketWait::kFailed;
}

void CloseSocket(NativeFile socket) {
  if (socket != kNoFile) ::close(static_cast<int>(socket));
}

void IgnoreBrokenPipe() {
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
