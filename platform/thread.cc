/*
 * Starts fire-and-forget threads and provides Mutex, a lock its owning thread may take again.
 * Tests can make a number of upcoming StartThread calls fail through an atomic counter. Mutex
 * keeps its owner, depth and waiter count under an internal std::mutex, and a condition variable
 * wakes a waiting thread when the depth drops to zero.
 */
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace platform {
namespace {

std::atomic<int> g_failingStarts{0};

bool TakeInjectedFailure() {
  int left = g_failingStarts.load();
  while (left > 0) {
    // Decrements only while the count is positive, so concurrent callers between them take exactly
    // the injected number of failures. A failed exchange reloads `left`.
    if (g_failingStarts.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

}  // namespace

// Replaces any failures still pending; 0 cancels them.
void FailNextThreadStarts(int count) { g_failingStarts.store(count); }

bool StartThread(std::function<void()> body) {
  if (TakeInjectedFailure()) return false;
  try {
    // std::thread throws std::system_error when no thread can be created, which becomes false.
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Mutex::Wait() {
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return;
  }
  ++waiters_;
  // Counted as a waiter only while blocked, which is what Waiters() reports.
  released_.wait(lock, [&] { return depth_ == 0; });
  --waiters_;
  owner_ = self;
  depth_ = 1;
}

bool Mutex::TryWait() {
  const auto self = std::this_thread::get_id();
  std::lock_guard lock(mutex_);
  // The owner may take the lock again here, as in Wait(); only another thread's ownership fails.
  if (depth_ > 0 && owner_ != self) return false;
  owner_ = self;
  ++depth_;
  return true;
}

int Mutex::Waiters() const {
  std::lock_guard lock(mutex_);
  return waiters_;
}

bool Mutex::Release() {
  std::lock_guard lock(mutex_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
  if (--depth_ == 0) {
    owner_ = {};
    // The last release clears the owner and wakes one waiter, which then takes ownership with
    // depth 1.
    released_.notify_one();
  }
  return true;
}

}  // namespace platform
