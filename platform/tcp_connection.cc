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

namespace platform {
namespace {

int Fail(int fd, TcpConnectError* error, TcpConnectError why) {
  if (fd >= 0) ::close(fd);
  if (error) *error = why;
  return -1;
}

}  // namespace

int ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout,
               TcpConnectError* error) {
  if (error) *error = TcpConnectError::kNone;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(-1, error, TcpConnectError::kNoSocket);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return Fail(fd, error, TcpConnectError::kLookup);
  sockaddr_in address = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  address.sin_port = htons(static_cast<std::uint16_t>(port));

  // Connect without blocking, so that the wait is ours to bound.
  const int timeoutMs =
      static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, timeout.count()));
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd pending{fd, POLLOUT, 0};
    int failure = ETIMEDOUT;
    if (::poll(&pending, 1, timeoutMs) == 1) {
      socklen_t size = sizeof failure;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
    }
    rc = failure == 0 ? 0 : -1;
  }
  if (rc != 0) return Fail(fd, error, TcpConnectError::kConnect);
  ::fcntl(fd, F_SETFL, flags);
  timeval limit{};
  limit.tv_sec = timeoutMs / 1000;
  limit.tv_usec = (timeoutMs % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void CloseSocket(int socket) {
  if (socket >= 0) ::close(socket);
}

bool IsIpv4Address(const std::string& host) {
  in_addr v4{};
  return ::inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

void IgnoreBrokenPipe() {
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
