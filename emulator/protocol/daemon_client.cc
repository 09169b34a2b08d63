/*
 * Sends one JSON request to the daemon and accepts only an object reply. It also picks the
 * library's reply time-out from the environment, falling back to the default.
 */
#include "emulator/protocol/daemon_client.h"

#include <cstdlib>
#include <string>

#include "emulator/protocol/daemon_transport.h"
#include "emulator/protocol/json_line.h"

namespace drivesim {

namespace {

constexpr long kLongestReplyTimeoutMs = 600000;

}  // namespace

int LibraryReplyTimeoutMs() {
  const char* text = std::getenv(kReplyTimeoutVariable);
  if (text == nullptr || *text == '\0') return kDaemonTimeoutMs;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  // Trailing text ("250ms"), zero, negatives and anything above 600000 all fall back to the
  // default; "250" gives 250.
  if (*end != '\0' || ms < 1 || ms > kLongestReplyTimeoutMs) return kDaemonTimeoutMs;
  return static_cast<int>(ms);
}

std::optional<Json::Value> AskDaemon(const Json::Value& request, int timeout_ms) {
  const auto line = ExchangeWithDaemon(ToJsonLine(request), timeout_ms);
  if (!line) return std::nullopt;
  auto reply = ParseJson(*line);
  // A reply that parses but is an array or a scalar counts as no reply.
  if (!reply || !reply->isObject()) return std::nullopt;
  return reply;
}

}  // namespace drivesim
