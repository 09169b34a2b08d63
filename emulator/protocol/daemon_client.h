// The callers' side of the daemon socket: one connection per request, with a
// bounded wait, so a missing or stuck daemon turns into a failed call and
// never into a hang. Safe to use from any number of threads at once.
#pragma once

#include <json/json.h>

#include <optional>

namespace drivesim {

inline constexpr int kDaemonTimeoutMs = 5000;
// Names the bridge library's reply time-out in milliseconds instead of
// kDaemonTimeoutMs, so a test facing a daemon that never answers need not
// wait it out.
inline constexpr char kReplyTimeoutVariable[] = "DRIVESIM_REPLY_TIMEOUT_MS";

// The library's reply time-out: $DRIVESIM_REPLY_TIMEOUT_MS when it holds a
// whole number of 1 to 600000 milliseconds, else kDaemonTimeoutMs.
int LibraryReplyTimeoutMs();

// Sends one request to the daemon of the current emulator folder and returns
// its reply; nullopt when the daemon cannot be reached, does not answer in
// time, or runs as neither this user nor root.
std::optional<Json::Value> AskDaemon(const Json::Value& request, int timeout_ms = kDaemonTimeoutMs);

}  // namespace drivesim
