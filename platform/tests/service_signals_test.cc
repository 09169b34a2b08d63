// A service's control signals reach its handler on the listener's thread.
#include "platform/service_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/testing/eventually.h"

namespace platform {
namespace {

using platform::test_support::Eventually;

TEST(ServiceSignalsTest, StopAndInterrogateReachTheHandler) {
  BlockServiceControlSignals();
  std::mutex mutex;
  std::vector<ServiceControl> received;
  ListenForServiceControl([&](ServiceControl control) {
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back(control);
  });
  auto count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
  };
  // One at a time: a signal that is already pending is not counted twice.
  const int signals[] = {SIGHUP, SIGTERM, SIGINT};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(::kill(::getpid(), signals[i]), 0);
    ASSERT_TRUE(Eventually([&] { return count() == i + 1; })) << signals[i];
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(received, (std::vector<ServiceControl>{ServiceControl::kInterrogate,
                                                   ServiceControl::kStop, ServiceControl::kStop}));
}

}  // namespace
}  // namespace platform
