// Outgoing TCP connections: a name or an address looked up and the connect,
// both bounded in time; then either every read and write bounded by the same
// time, or a non-blocking socket that the caller waits on in its own steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/os_types.h"

namespace platform {

// Which step of ConnectTcp failed.
enum class TcpConnectError { kNone, kNoSocket, kLookup, kConnect };

// The IPv4 address (network byte order) of `host`, or nothing; may block for
// as long as the resolver takes.
using NameLookup = std::function<std::optional<std::uint32_t>(const std::string& host)>;
// The system's resolver (getaddrinfo).
std::optional<std::uint32_t> SystemNameLookup(const std::string& host);

// An IPv4 stream connection to `host` (a name or a dotted address) at `port`.
// The name lookup and the connect together may take `timeout`: a lookup runs
// on a helper thread of its own, which is left behind (to end by itself) when
// the time is up, since a resolver cannot be interrupted. Once connected, a
// read or write that waits longer than `timeout` fails, and small writes go
// out at once. The socket, or kNoFile with `error` (may be null) saying which
// step failed. `lookup`: the system's resolver when empty. On Windows the
// socket library is started once, on the first call.
NativeFile ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout,
                      TcpConnectError* error = nullptr, const NameLookup& lookup = {});

// Makes a connected socket non-blocking: reads and writes that cannot go on
// at once fail with a would-block error, for the caller to wait with
// WaitForSocket.
bool MakeNonBlocking(NativeFile socket);
enum class SocketWait { kReady, kTimedOut, kFailed };
// Waits at most `limit` until `socket` can be read (or written, `forWrite`).
SocketWait WaitForSocket(NativeFile socket, bool forWrite, std::chrono::milliseconds limit);

// Closes a socket of ConnectTcp; kNoFile is left alone.
void CloseSocket(NativeFile socket);

// Whether `host` is an IPv4 address in dotted form ("192.0.2.1").
bool IsIpv4Address(const std::string& host);

// A peer that closes early must not end this process on the next write: the
// write fails instead. A handler the program set itself stays. Nothing to do
// on Windows, where a write to a closed socket only fails.
void IgnoreBrokenPipe();

}  // namespace platform
