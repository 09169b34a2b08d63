/*
 * Provides the steady real clock and a manual clock whose sleepers wait on one condition variable
 * until Advance moves the shared time to their deadline. All of ManualClock's state sits behind
 * one mutex, and its counters let tests see when a sleep has begun.
 */
#include "platform/clock.h"

#include <thread>

namespace platform {
namespace {

class RealClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void SleepFor(Duration d) override {
    if (d.count() > 0) std::this_thread::sleep_for(d);
  }
};

}  // namespace

Clock& Clock::Real() {
  // Never destroyed: detached threads may still sleep on it while the
  // process runs its exit handlers.
  static RealClock* const clock = new RealClock;
  return *clock;
}

Clock::TimePoint ManualClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::SleepFor(Duration d) {
  std::unique_lock lock(mutex_);
  const TimePoint deadline = now_ + d;
  // A zero or negative duration returns at once and is not counted as a sleep.
  if (now_ >= deadline) return;
  ++sleepers_;
  ++sleepsBegun_;
  cv_.wait(lock, [&] { return now_ >= deadline; });
  --sleepers_;
}

void ManualClock::Advance(Duration d) {
  {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  cv_.notify_all();
}

int ManualClock::Sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

int ManualClock::SleepsBegun() const {
  std::lock_guard lock(mutex_);
  return sleepsBegun_;
}

}  // namespace platform
