/*
 * Winsock versions of the TCP helpers. ConnectTcp starts Winsock once, makes a non-inherited
 * socket and resolves the host within the deadline. It then connects in non-blocking mode under
 * select and switches back to blocking with timeouts set. WaitForSocket uses WSAPoll for callers
 * that keep the socket non-blocking.
 */
#include "platform/tcp_connection.h"

#include <algorithm>

#include "platform/tcp_lookup.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

// Winsock is started once for the process and left running until it ends.
bool SocketsStarted() {
  // The function-local static runs WSAStartup once, even when first calls come at the same time.
  // If it fails, every later call sees false and no socket is made.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET AsSocket(NativeFile socket) { return static_cast<SOCKET>(socket); }

NativeFile Fail(SOCKET socket, TcpConnectError* error, TcpConnectError why) {
  if (socket != INVALID_SOCKET) ::closesocket(socket);
  if (error) *error = why;
  return kNoFile;
}

bool SetBlocking(SOCKET socket, bool blocking) {
  // FIONBIO takes a nonzero value to turn non-blocking mode on, hence the inversion.
  u_long nonBlocking = blocking ? 0 : 1;
  return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

}  // namespace

std::optional<std::uint32_t> SystemNameLookup(const std::string& host) {
  if (!SocketsStarted()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  const std::uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return address;
}

NativeFile ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout,
                      TcpConnectError* error, const NameLookup& lookup) {
  if (error) *error = TcpConnectError::kNone;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!SocketsStarted()) return Fail(INVALID_SOCKET, error, TcpConnectError::kNoSocket);
  // Not inherited: a program we start gets no socket of ours.
  const SOCKET socket =
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return Fail(socket, error, TcpConnectError::kNoSocket);
  const std::optional<std::uint32_t> found = LookupWithin(host, lookup, deadline);
  if (!found) return Fail(socket, error, TcpConnectError::kLookup);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = *found;
  address.sin_port = ::htons(static_cast<u_short>(port));

  // Connect without blocking, so that the wait is ours to bound: what the
  // lookup left of the time, and at least a moment.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // As on Linux, a 5000 ms timeout with 4990 ms spent on lookup leaves a 10 ms wait, and the wait
  // is never under 1 ms.
  const long waitMs = static_cast<long>(std::clamp<std::chrono::milliseconds::rep>(
      left.count(), 1, std::max<std::chrono::milliseconds::rep>(1, timeout.count())));
  // Winsock takes SO_RCVTIMEO and SO_SNDTIMEO as a DWORD of milliseconds, so the full timeout is
  // passed as is rather than as a timeval.
  const DWORD limitMs =
      static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(1, timeout.count()));
  if (!SetBlocking(socket, false)) return Fail(socket, error, TcpConnectError::kNoSocket);
  int rc = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (rc != 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
    // A failed connect shows in the exception set, not as writable.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    // 1500 ms becomes 1 s and 500000 µs. Winsock ignores the first argument of select.
    timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    int failure = WSAETIMEDOUT;
    // Success needs select to report exactly one ready socket, and it must be the writable one. A
    // timeout or a socket in the failed set leaves failure at WSAETIMEDOUT; only a writable
    // socket's SO_ERROR can clear it.
    if (::select(0, nullptr, &writable, &failed, &wait) == 1 && FD_ISSET(socket, &writable)) {
      int size = sizeof failure;
      if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size) != 0)
        failure = ::WSAGetLastError();
    }
    rc = failure == 0 ? 0 : -1;
  }
  // Blocking mode must be restored for the timeouts below to bound reads and writes. A socket that
  // cannot be switched back is closed as a connect failure.
  if (rc != 0 || !SetBlocking(socket, true)) return Fail(socket, error, TcpConnectError::kConnect);
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs),
               sizeof limitMs);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limitMs),
               sizeof limitMs);
  const BOOL one = TRUE;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return static_cast<NativeFile>(socket);
}

bool MakeNonBlocking(NativeFile socket) { return SetBlocking(AsSocket(socket), false); }

SocketWait WaitForSocket(NativeFile socket, bool forWrite, std::chrono::milliseconds limit) {
  WSAPOLLFD ready{AsSocket(socket), static_cast<SHORT>(forWrite ? POLLWRNORM : POLLRDNORM), 0};
  // The wait is capped at 60000 ms per call.
  const int ms =
      static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, 60000));
  const int rc = ::WSAPoll(&ready, 1, ms);
  // A negative WSAPoll result, unlike on Linux, always gives kFailed.
  if (rc == 0) return SocketWait::kTimedOut;
  // An error or a hang-up is for the next read or write to report.
  return rc > 0 ? SocketWait::kReady : SocketWait::kFailed;
}

void CloseSocket(NativeFile socket) {
  // kNoFile is skipped, so passing the result of a failed connect does nothing.
  if (socket != kNoFile) ::closesocket(AsSocket(socket));
}

void IgnoreBrokenPipe() {}

}  // namespace platform
