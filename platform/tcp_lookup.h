// Shared by the Linux and Windows files of tcp_connection: a name looked up
// within a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/tcp_connection.h"

namespace platform {

// A dotted IPv4 address as its four numbers in network byte order; nothing
// for anything else (a name, IPv6, a number out of range or with a leading
// zero).
std::optional<std::uint32_t> ParseIpv4(const std::string& host);

// `host`'s address: a dotted address at once, a name through `lookup` (the
// system's resolver when empty) on a helper thread of its own, which is left
// behind when `deadline` passes first.
std::optional<std::uint32_t> LookupWithin(const std::string& host, const NameLookup& lookup,
                                          std::chrono::steady_clock::time_point deadline);

}  // namespace platform
