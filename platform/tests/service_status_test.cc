// The status reports Windows' service manager gets from the service's notify
// texts, the same texts systemd gets.
#include <gtest/gtest.h>

#include "platform/service_control.h"

namespace platform {
namespace {

TEST(ServiceStatusOfNotifyTest, ReadsStateAndWaitHint) {
  const struct {
    const char* notify;
    ReportedState state;
    unsigned waitHintMs;
  } cases[] = {
      {"STATUS=Starting (step 1)\nEXTEND_TIMEOUT_USEC=3000000", ReportedState::kStartPending,
       3000},
      // A repeated start state without a hint stays a start, never a stop.
      {"STATUS=Starting (step 0)", ReportedState::kStartPending, 0},
      {"READY=1\nSTATUS=Watching for drives", ReportedState::kRunning, 0},
      {"STOPPING=1\nSTATUS=Stopping\nEXTEND_TIMEOUT_USEC=3000000", ReportedState::kStopPending,
       3000},
      {"STATUS=Stopped", ReportedState::kStopped, 0},
      {"STATUS=Starting\nEXTEND_TIMEOUT_USEC=12x", ReportedState::kStartPending, 0},
      {"EXTEND_TIMEOUT_USEC=99999999999999999", ReportedState::kStartPending, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    const ServiceStatusReport report = ServiceStatusOfNotify(c.notify);
    EXPECT_EQ(report.state, c.state) << c.notify;
    EXPECT_EQ(report.waitHintMs, c.waitHintMs) << c.notify;
  }
}

}  // namespace
}  // namespace platform
