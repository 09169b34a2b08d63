// Outgoing TCP connections: a name or an address looked up, the connect
// bounded in time, and every later read and write bounded by the same time.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// Which step of ConnectTcp failed.
enum class TcpConnectError { kNone, kNoSocket, kLookup, kConnect };

// An IPv4 stream connection to `host` (a name or a dotted address) at `port`.
// The connect may take `timeout`; once connected, a read or write that waits
// longer than `timeout` fails, and small writes go out at once. The socket's
// descriptor, or -1 with `error` (may be null) saying which step failed.
int ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout,
               TcpConnectError* error = nullptr);

// Closes a socket of ConnectTcp; a negative one is left alone.
void CloseSocket(int socket);

// Whether `host` is an IPv4 address in dotted form ("192.0.2.1").
bool IsIpv4Address(const std::string& host);

// A peer that closes early must not end this process on the next write: the
// write fails instead. A handler the program set itself stays.
void IgnoreBrokenPipe();

}  // namespace platform
