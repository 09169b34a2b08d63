/*
 * Both platforms' ConnectTcp use these helpers. ParseIpv4 reads a dotted address with no lookup,
 * and LookupWithin resolves a name on a detached thread while the caller waits only until the
 * deadline. The thread and the caller share one PendingLookup through a shared_ptr, so whichever
 * finishes last frees it.
 */
#include "platform/tcp_connection.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/tcp_lookup.h"

namespace platform {
namespace {

// What a lookup thread hands over; shared, so that a thread left behind
// writes into memory that is still there.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::optional<std::uint32_t> address;
};

}  // namespace

std::optional<std::uint32_t> ParseIpv4(const std::string& host) {
  unsigned char bytes[4] = {};
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && (at >= host.size() || host[at++] != '.')) return std::nullopt;
    const std::size_t start = at;
    unsigned value = 0;
    while (at < host.size() && host[at] >= '0' && host[at] <= '9' && at - start < 3)
      value = value * 10 + static_cast<unsigned>(host[at++] - '0');
    const std::size_t digits = at - start;
    if (digits == 0 || value > 255 || (digits > 1 && host[start] == '0')) return std::nullopt;
    bytes[part] = static_cast<unsigned char>(value);
  }
  if (at != host.size()) return std::nullopt;
  std::uint32_t address = 0;
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

bool IsIpv4Address(const std::string& host) { return ParseIpv4(host).has_value(); }

std::optional<std::uint32_t> LookupWithin(const std::string& host, const NameLookup& lookup,
                                          std::chrono::steady_clock::time_point deadline) {
  if (auto literal = ParseIpv4(host)) return literal;
  auto pending = std::make_shared<PendingLookup>();
  try {
    std::thread([pending, host, lookup] {
      std::optional<std::uint32_t> address = lookup ? lookup(host) : SystemNameLookup(host);
      std::lock_guard lock(pending->mutex);
      pending->address = address;
      pending->finished = true;
      pending->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(pending->mutex);
  // The predicate guards against spurious wakeups. At the deadline nothing is returned, and the
  // thread's later result lands in the still-shared PendingLookup unread.
  if (!pending->done.wait_until(lock, deadline, [&] { return pending->finished; }))
    return std::nullopt;
  return pending->address;
}

}  // namespace platform
