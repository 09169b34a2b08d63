/*
 * Reads a newline-separated notify message into a report: READY=1, STOPPING=1 and STATUS=Stopped
 * set flags that pick the state, and each valid EXTEND_TIMEOUT_USEC sets the wait hint in
 * milliseconds, the last one winning.
 */
#include "platform/service_control.h"

#include <charconv>

namespace platform {

ServiceStatusReport ServiceStatusOfNotify(std::string_view notify) {
  ServiceStatusReport report;
  bool ready = false, stopping = false, stopped = false;
  while (!notify.empty()) {
    const std::size_t end = notify.find('\n');
    const std::string_view line = notify.substr(0, end);
    notify = end == std::string_view::npos ? std::string_view() : notify.substr(end + 1);
    if (line == "READY=1") ready = true;
    if (line == "STOPPING=1") stopping = true;
    if (line == "STATUS=Stopped") stopped = true;
    constexpr std::string_view kExtend = "EXTEND_TIMEOUT_USEC=";
    if (line.starts_with(kExtend)) {
      unsigned long long usec = 0;
      const std::string_view value = line.substr(kExtend.size());
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), usec);
      // Overflow or trailing text keeps the earlier hint; 2500000 gives 2500 ms, and anything
      // above 0xFFFFFFFF ms is clamped to it.
      if (ec == std::errc() && ptr == value.data() + value.size())
        report.waitHintMs = usec / 1000 > 0xFFFFFFFFull ? 0xFFFFFFFFu
                                                        : static_cast<unsigned>(usec / 1000);
    }
  }
  // Line order does not matter: READY=1 together with STOPPING=1 still gives kRunning, and no flag
  // at all gives kStartPending.
  report.state = ready      ? ReportedState::kRunning
                 : stopping ? ReportedState::kStopPending
                 : stopped  ? ReportedState::kStopped
                            : ReportedState::kStartPending;
  return report;
}

}  // namespace platform
