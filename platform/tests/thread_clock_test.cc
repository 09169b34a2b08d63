#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/clock.h"
#include "platform/testing/eventually.h"
#include "platform/thread.h"

namespace platform {
namespace {

using platform::test_support::Eventually;

TEST(ManualClockTest, SleepersWakeOnlyWhenTheirDeadlinePasses) {
  ManualClock clock;
  const auto start = clock.Now();
  // The sleeper notes the clock's time when it wakes: a wake at the first
  // advance would read 999 ms, whether or not the test looked in time.
  std::atomic<bool> woke{false};
  Clock::TimePoint wokeAt{};
  std::thread sleeper([&] {
    clock.SleepFor(std::chrono::milliseconds(1000));
    wokeAt = clock.Now();
    woke = true;
  });
  ASSERT_TRUE(Eventually([&] { return clock.Sleepers() == 1; }));
  clock.Advance(std::chrono::milliseconds(999));
  // Room for a sleeper that wrongly woke to note the time before the clock
  // moves on; a sound one sleeps through it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(woke.load());
  clock.Advance(std::chrono::milliseconds(1));
  sleeper.join();
  EXPECT_EQ(wokeAt - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(clock.Sleepers(), 0);
  clock.SleepFor(std::chrono::milliseconds(0));  // returns at once
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(1000));
}

TEST(PlatformThreadTest, StartThreadRunsTheBodyDetached) {
  std::promise<std::thread::id> ran;
  auto future = ran.get_future();
  ASSERT_TRUE(StartThread([&] { ran.set_value(std::this_thread::get_id()); }));
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST(PlatformThreadTest, InjectedStartFailuresAreCountedThenThreadsStartAgain) {
  FailNextThreadStarts(2);
  std::atomic<int> ran{0};
  EXPECT_FALSE(StartThread([&] { ++ran; }));
  EXPECT_FALSE(StartThread([&] { ++ran; }));
  std::promise<void> done;
  ASSERT_TRUE(StartThread([&] { done.set_value(); }));
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(ran.load(), 0);
}

TEST(PlatformThreadTest, MutexIsRecursiveForItsOwnerAndOnlyTheOwnerReleasesIt) {
  Mutex mutex;
  mutex.Wait();
  mutex.Wait();
  std::thread other([&] {
    EXPECT_FALSE(mutex.TryWait());
    EXPECT_FALSE(mutex.Release());
  });
  other.join();
  EXPECT_TRUE(mutex.Release());
  std::thread stillHeld([&] { EXPECT_FALSE(mutex.TryWait()); });
  stillHeld.join();
  EXPECT_TRUE(mutex.Release());
  EXPECT_FALSE(mutex.Release());

  // A waiter blocks until the owner releases.
  std::atomic<bool> acquired{false};
  mutex.Wait();
  std::thread waiter([&] {
    MutexGuard guard(mutex);
    acquired = true;
  });
  ASSERT_TRUE(Eventually([&] { return mutex.Waiters() == 1; }));
  EXPECT_FALSE(acquired.load());
  mutex.Release();
  waiter.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_TRUE(mutex.TryWait());
  EXPECT_TRUE(mutex.Release());
}

TEST(PlatformThreadTest, CriticalSectionIsRecursive) {
  CriticalSection cs;
  CriticalSectionGuard outer(cs);
  CriticalSectionGuard inner(cs);
  std::thread other([&] { EXPECT_FALSE(cs.TryEnter()); });
  other.join();
}

}  // namespace
}  // namespace platform
