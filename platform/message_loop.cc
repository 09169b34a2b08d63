/*
 * Implements a message loop for each thread. A process-wide registry maps window handles to a
 * shared LoopCore and a target. Posts and cross-thread sends go into that core's mutex-guarded
 * queue and wake its EventSource. The owner thread's Pump takes messages, fires due timers, runs
 * the idle hook and then waits. Posters copy a shared_ptr to the core out of the registry, so a
 * loop being destroyed clears alive and answers queued senders with 0. Modal runs nest as a stack
 * of frames, and a WM_QUIT seen inside one is put back at the front for the run outside it.
 */
#include "platform/message_loop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/thread_checker.h"

namespace platform {
namespace {

class ConditionEventSource final : public EventSource {
 public:
  // The predicate counts a Wake that came before the wait began. Clearing woken_ afterwards uses
  // it up, so one Wake releases one wait.
  void WaitForWork(std::optional<std::chrono::milliseconds> timeout) override {
    std::unique_lock lock(mutex_);
    const auto woken = [&] { return woken_; };
    if (timeout)
      cv_.wait_for(lock, *timeout, woken);
    else
      cv_.wait(lock, woken);
    woken_ = false;
  }

  void Wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    // Notifying after the lock is released keeps the woken waiter from blocking at once on the
    // mutex.
    cv_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

// The answer a cross-thread SendMessage waits for.
class PendingReply {
 public:
  // Only the first call sets the result; any later call returns without changing it.
  void Complete(LRESULT result) {
    {
      std::lock_guard lock(mutex_);
      if (done_) return;
      done_ = true;
      result_ = result;
    }
    cv_.notify_all();
  }

  // Blocks the sender. Dispatch, RemoveWindow and the loop's destructor call Complete on the
  // replies they handle or drop.
  LRESULT Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return done_; });
    return result_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  LRESULT result_ = 0;
};

struct QueuedMessage {
  HWND hwnd = 0;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<PendingReply> reply;  // set for SendMessage from another thread

  // As on Windows, a posted WM_QUIT ends the loop whichever window it names;
  // a sent one is an ordinary message for its window.
  bool IsQuit() const { return msg == WM_QUIT && !reply; }
};

// due is when the next tick is owed; SetTimer stores a periodMs of at least 1.
struct Timer {
  std::uint32_t periodMs = 0;
  bool oneShot = false;
  Clock::TimePoint due;
};

// Lives on RunModal's stack. EndModal or EndModalAt set it, and Pump checks ended before each
// step.
struct ModalFrame {
  bool ended = false;
  int value = 0;
};

// The state of one loop. Shared with the window registry so that posters on
// other threads keep it alive while they enqueue.
struct LoopCore {
  explicit LoopCore(Clock& c) : clock(c), owner(std::this_thread::get_id()) {}

  // Any thread. False once the loop is gone.
  bool Enqueue(QueuedMessage message, bool atFront = false) {
    // Wake is called under the mutex, so the destructor or SetEventSource cannot swap source
    // between the alive check and the call.
    std::lock_guard lock(mutex);
    if (!alive) return false;
    if (atFront)
      queue.push_front(std::move(message));
    else
      queue.push_back(std::move(message));
    source->Wake();
    return true;
  }

  // Takes the next message; a WM_QUIT is left in place unless `takeQuit`.
  std::optional<QueuedMessage> Take(bool takeQuit) {
    std::lock_guard lock(mutex);
    // With takeQuit false, a WM_QUIT at the front holds back everything behind it; this is how
    // RunPending stops at a quit.
    if (queue.empty() || (!takeQuit && queue.front().IsQuit())) return std::nullopt;
    QueuedMessage message = std::move(queue.front());
    queue.pop_front();
    return message;
  }

  Clock& clock;
  // SendMessage compares this with the caller's thread to decide whether to call the handler
  // directly.
  const std::thread::id owner;
  // Asserts that the owner-only members below and in MessageLoop run on `owner`.
  [[no_unique_address]] ThreadChecker ownerThread;

  mutable std::mutex mutex;
  std::deque<QueuedMessage> queue;  // guarded by mutex
  bool alive = true;                // guarded by mutex
  ConditionEventSource defaultSource;
  // Pump reads this without the lock, on the owner thread, which is the only thread that writes
  // it.
  EventSource* source = &defaultSource;  // written by the owner under mutex

  // Owner thread only.
  std::map<std::pair<HWND, UINT_PTR>, Timer> timers;
  std::vector<ModalFrame*> modalFrames;
  std::function<void()> idleHook;
};

struct WindowEntry {
  std::shared_ptr<LoopCore> loop;
  MessageTarget* target = nullptr;
};

struct WindowRegistry {
  std::mutex mutex;
  std::unordered_map<HWND, WindowEntry> windows;
  HWND nextHandle = 0x10000;  // handles are never reused
};

WindowRegistry& Registry() {
  static auto* registry = new WindowRegistry;  // outlives every static loop
  return *registry;
}

// Returns a copy of the entry, so its shared_ptr keeps the core alive after the registry lock is
// released.
std::optional<WindowEntry> FindWindow(HWND hwnd) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  if (it == registry.windows.end()) return std::nullopt;
  return it->second;
}

// Each constructor sets this, so the last loop made on a thread wins, and only that loop clears it
// when destroyed.
thread_local MessageLoop* currentLoop = nullptr;

}  // namespace

// Derives from LoopCore, so the registry's shared_ptr<LoopCore> compares directly with impl_.
struct MessageLoop::Impl : LoopCore {
  using LoopCore::LoopCore;

  // Owner thread. A window removed meanwhile gets nothing (and a sender 0).
  LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto entry = FindWindow(hwnd);
    // Handles are not reused, so a stale handle finds nothing rather than another window.
    if (!entry || entry->loop.get() != this) return 0;
    return entry->target->HandleMessage(msg, wParam, lParam);
  }

  void Dispatch(QueuedMessage& message) {
    LRESULT result = 0;
    try {
      result = Deliver(message.hwnd, message.msg, message.wParam, message.lParam);
    } catch (...) {
      if (message.reply) message.reply->Complete(0);
      throw;
    }
    if (message.reply) message.reply->Complete(result);
  }

  int FireDueTimers() {
    const auto now = clock.Now();
    // Due timers are collected first, because handlers may add or erase timers while the map is
    // being walked.
    std::vector<std::pair<Clock::TimePoint, std::pair<HWND, UINT_PTR>>> due;
    for (const auto& [key, timer] : timers)
      if (timer.due <= now) due.emplace_back(timer.due, key);
    // Sorting by due time, then by key, fires the oldest overdue timer first.
    std::sort(due.begin(), due.end());
    int fired = 0;
    for (const auto& [when, key] : due) {
      auto it = timers.find(key);
      // A handler may have killed or restarted it meanwhile.
      if (it == timers.end() || it->second.due != when) continue;
      // The timer is rescheduled or erased before delivery, so a handler's own SetTimer or
      // KillTimer for it wins.
      if (it->second.oneShot)
        timers.erase(it);
      else
        it->second.due = now + std::chrono::milliseconds(it->second.periodMs);
      Deliver(key.first, WM_TIMER, key.second, 0);
      ++fired;
    }
    return fired;
  }

  std::optional<std::chrono::milliseconds> TimeUntilNextTimer() const {
    if (timers.empty()) return std::nullopt;
    auto next = timers.begin()->second.due;
    for (const auto& entry : timers) next = std::min(next, entry.second.due);
    // Rounding up avoids waking early and spinning: 2.3 ms left waits 3 ms, and an overdue timer
    // waits 0.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - clock.Now());
    if (wait.count() < 0) wait = std::chrono::milliseconds(0);
    // Nothing wakes the loop when a manual clock is advanced from another
    // thread, so look at it again soon.
    if (&clock != &Clock::Real()) wait = std::min(wait, std::chrono::milliseconds(20));
    return wait;
  }

  // Runs messages and timers until `frame` ends or, without a frame, until a
  // WM_QUIT; returns the frame's value or the quit code.
  int Pump(ModalFrame* frame, int quitValue) {
    for (;;) {
      // Checked before each message, so an EndModal from the last handler returns without taking
      // another message.
      if (frame && frame->ended) return frame->value;
      if (auto message = Take(/*takeQuit=*/true)) {
        if (message->IsQuit()) {
          // Outside a modal run, the quit's wParam is the exit code.
          if (!frame) return static_cast<int>(message->wParam);
          Enqueue(std::move(*message), /*atFront=*/true);  // for the outer loop
          return quitValue;
        }
        Dispatch(*message);
        continue;
      }
      // Messages are drained before timers fire, so posted messages go before ticks.
      if (FireDueTimers() > 0) continue;
      // A message the hook posts wakes the wait below at once.
      if (idleHook) idleHook();
      // Waits until the next timer falls due, or with no time limit when there are no timers,
      // unless Wake or input ends the wait first.
      source->WaitForWork(TimeUntilNextTimer());
    }
  }
};

// Because impl_ is shared, registry entries and posters can keep the core alive after this
// MessageLoop is gone.
MessageLoop::MessageLoop(Clock& clock) : impl_(std::make_shared<Impl>(clock)) {
  currentLoop = this;
}

// Windows are unregistered first, so new lookups fail. alive is then cleared under the queue lock,
// so a poster that looked up a window earlier gets false from Enqueue. Orphaned senders are
// answered outside the lock.
MessageLoop::~MessageLoop() {
  {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.windows, [&](const auto& entry) { return entry.second.loop == impl_; });
  }
  std::deque<QueuedMessage> orphans;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->alive = false;
    impl_->source = &impl_->defaultSource;
    orphans.swap(impl_->queue);
  }
  for (auto& message : orphans)
    if (message.reply) message.reply->Complete(0);
  if (currentLoop == this) currentLoop = nullptr;
}

MessageLoop* MessageLoop::ForCurrentThread() { return currentLoop; }

HWND MessageLoop::AddWindow(MessageTarget* target) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  const HWND hwnd = registry.nextHandle++;
  registry.windows[hwnd] = WindowEntry{impl_, target};
  return hwnd;
}

void MessageLoop::RemoveWindow(HWND hwnd) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(hwnd);
    if (it == registry.windows.end() || it->second.loop != impl_) return;
    registry.windows.erase(it);
  }
  // Timers and queued messages for the window are dropped, but a queued WM_QUIT naming it stays,
  // because it ends the loop.
  std::erase_if(impl_->timers, [&](const auto& entry) { return entry.first.first == hwnd; });
  std::vector<std::shared_ptr<PendingReply>> abandoned;
  {
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->queue, [&](QueuedMessage& message) {
      if (message.hwnd != hwnd || message.IsQuit()) return false;
      if (message.reply) abandoned.push_back(std::move(message.reply));
      return true;
    });
  }
  // Replies are completed only after the queue lock is released.
  for (auto& reply : abandoned) reply->Complete(0);
}

void MessageLoop::SetEventSource(EventSource* source) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  std::lock_guard lock(impl_->mutex);
  impl_->source = source ? source : &impl_->defaultSource;
}

int MessageLoop::Run() {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  return impl_->Pump(nullptr, 0);
}

int MessageLoop::RunModal(int quitValue) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  ModalFrame frame;
  impl_->modalFrames.push_back(&frame);
  // Pops the frame even when Pump throws, so modalFrames never keeps a pointer to a frame that is
  // gone.
  struct Pop {
    std::vector<ModalFrame*>& frames;
    ~Pop() { frames.pop_back(); }
  } pop{impl_->modalFrames};
  return impl_->Pump(&frame, quitValue);
}

void MessageLoop::EndModal(int value) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  if (impl_->modalFrames.empty()) return;
  // Only marks the frame; Pump returns when it next checks it.
  ModalFrame* frame = impl_->modalFrames.back();
  frame->ended = true;
  frame->value = value;
}

void MessageLoop::EndModalAt(int depth, int value) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  if (depth < 1 || depth > static_cast<int>(impl_->modalFrames.size())) return;
  // Depth counts from 1 at the outermost frame, so depth 2 of 3 running frames is modalFrames[1].
  ModalFrame* frame = impl_->modalFrames[static_cast<std::size_t>(depth - 1)];
  frame->ended = true;
  frame->value = value;
}

void MessageLoop::SetIdleHook(std::function<void()> hook) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  impl_->idleHook = std::move(hook);
}

int MessageLoop::ModalDepth() const {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  return static_cast<int>(impl_->modalFrames.size());
}

int MessageLoop::RunPending() {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  int handled = 0;
  const auto drain = [&] {
    while (auto message = impl_->Take(/*takeQuit=*/false)) {
      impl_->Dispatch(*message);
      ++handled;
    }
  };
  drain();
  // While a quit waits, no timers fire, so nothing runs after it.
  if (PendingQuit()) return handled;
  handled += impl_->FireDueTimers();
  drain();
  return handled;
}

std::optional<int> MessageLoop::PendingQuit() const {
  // Locks the mutex because any thread may call this. It scans the whole queue, not only the
  // front.
  std::lock_guard lock(impl_->mutex);
  for (const auto& message : impl_->queue)
    if (message.IsQuit()) return static_cast<int>(message.wParam);
  return std::nullopt;
}

bool MessageLoop::SetTimer(HWND hwnd, UINT_PTR id, std::uint32_t ms, bool oneShot) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  auto entry = FindWindow(hwnd);
  if (!entry || entry->loop != impl_) return false;
  // A period of 0 becomes 1, so the timer is due 1 ms after now rather than at once.
  const std::uint32_t period = std::max<std::uint32_t>(ms, 1);
  impl_->timers[{hwnd, id}] =
      Timer{period, oneShot, impl_->clock.Now() + std::chrono::milliseconds(period)};
  return true;
}

bool MessageLoop::KillTimer(HWND hwnd, UINT_PTR id) {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  return impl_->timers.erase({hwnd, id}) > 0;
}

std::optional<Clock::TimePoint> MessageLoop::NextTimerDue() const {
  ORLU_CHECK_OWNER_THREAD(impl_->ownerThread);
  std::optional<Clock::TimePoint> next;
  for (const auto& entry : impl_->timers)
    if (!next || entry.second.due < *next) next = entry.second.due;
  return next;
}

Clock& MessageLoop::clock() const { return impl_->clock; }

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto entry = FindWindow(hwnd);
  if (!entry) return false;
  // The copied entry keeps the core alive, and Enqueue answers false if the loop was destroyed
  // after the lookup.
  return entry->loop->Enqueue(QueuedMessage{hwnd, msg, wParam, lParam, nullptr});
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto entry = FindWindow(hwnd);
  if (!entry) return 0;
  // On the owning thread the target cannot go away under us: only this
  // thread removes windows.
  if (entry->loop->owner == std::this_thread::get_id())
    return entry->target->HandleMessage(msg, wParam, lParam);
  // Shared between sender and queue, so either side may be the last to let go.
  auto reply = std::make_shared<PendingReply>();
  if (!entry->loop->Enqueue(QueuedMessage{hwnd, msg, wParam, lParam, reply})) return 0;
  return reply->Wait();
}

void PostQuitMessage(int exitCode) {
  MessageLoop* loop = MessageLoop::ForCurrentThread();
  if (!loop) return;
  // Posted with no window; IsQuit does not look at the handle.
  loop->impl_->Enqueue(QueuedMessage{0, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr});
}

bool IsWindow(HWND hwnd) { return FindWindow(hwnd).has_value(); }

}  // namespace platform
