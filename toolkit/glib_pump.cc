#include "toolkit/glib_pump.h"

#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/message_loop.h"

namespace toolkit {

namespace {
constexpr platform::UINT kCycleMessage = platform::WM_USER + 0x3A0;
constexpr platform::UINT kTaskMessage = platform::WM_USER + 0x3A1;
}  // namespace

struct GlibPump::Impl : platform::MessageTarget {
  GMainContext* context = g_main_context_default();
  bool acquired = false;
  platform::MessageLoop* loop = nullptr;
  platform::HWND hwnd = 0;

  // UI thread only.
  std::vector<GPollFD> fds;
  int fdCount = 0;
  bool inCycle = false;

  // Shared with the helper thread.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<GPollFD> polled;  // the helper's copy
  int pollTimeout = -1;
  bool armed = false;    // the helper has descriptors to poll
  bool polling = false;  // it is inside poll() now
  bool reclaiming = false;  // the UI thread interrupts the poll and waits
  bool stop = false;
  int interrupt = -1;  // an eventfd that ends the helper's poll early
  std::atomic<bool> cyclePosted{false};
  std::deque<std::function<void()>> tasks;  // Post() may come from any thread
  std::thread helper;

  platform::LRESULT HandleMessage(platform::UINT msg, platform::WPARAM, platform::LPARAM) override {
    if (msg == kCycleMessage) {
      cyclePosted = false;
      Cycle();
    } else if (msg == kTaskMessage) {
      std::deque<std::function<void()>> now;
      {
        std::lock_guard lock(mutex);
        now.swap(tasks);
      }
      for (auto& task : now) task();
      Cycle();  // a task may have talked to the bus
    }
    return 0;
  }

  void PostCycle() {
    if (!cyclePosted.exchange(true)) platform::PostMessage(hwnd, kCycleMessage, 0, 0);
  }

  // Takes the descriptors back from the helper, interrupting its poll.
  void Reclaim() {
    std::unique_lock lock(mutex);
    if (armed && !polling) {
      armed = false;  // it has not started on them: nothing was polled
    } else if (armed) {
      reclaiming = true;
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t written = ::write(interrupt, &one, sizeof one);
      changed.wait(lock, [&] { return !armed; });
      reclaiming = false;
    }
  }

  void Cycle() {
    if (inCycle) return;  // a handler dispatched from the context came back here
    inCycle = true;
    Reclaim();
    // glib's own non-blocking iterations dispatch what is ready, messages a
    // connection has already read among them; a bound keeps one busy source
    // from holding the UI thread.
    for (int i = 0; i < 64 && g_main_context_iteration(context, FALSE); ++i) {
    }
    // What to wait for next: asked without dispatching (the next cycle does).
    gint priority = 0;
    const bool ready = g_main_context_prepare(context, &priority);
    gint timeout = -1;
    if (fds.empty()) fds.resize(8);
    for (;;) {
      fdCount = g_main_context_query(context, priority, &timeout, fds.data(),
                                     static_cast<gint>(fds.size()));
      if (fdCount <= static_cast<int>(fds.size())) break;
      fds.resize(static_cast<std::size_t>(fdCount));
    }
    {
      std::lock_guard lock(mutex);
      polled.assign(fds.begin(), fds.begin() + fdCount);
      pollTimeout = ready ? 0 : timeout;
      armed = true;
    }
    changed.notify_all();
    inCycle = false;
  }

  void HelperLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || armed; });
      if (stop) return;
      std::vector<pollfd> set;
      for (const GPollFD& fd : polled) set.push_back({fd.fd, static_cast<short>(fd.events), 0});
      set.push_back({interrupt, POLLIN, 0});
      const int timeout = pollTimeout;
      polling = true;
      lock.unlock();
      ::poll(set.data(), set.size(), timeout);
      lock.lock();
      polling = false;
      if (set.back().revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t read = ::read(interrupt, &count, sizeof count);
      }
      armed = false;
      changed.notify_all();
      // Unless the UI thread is taking the descriptors back itself, it has work.
      if (!reclaiming) PostCycle();
    }
  }
};

GlibPump::GlibPump() : impl_(std::make_shared<Impl>()) {
  Impl& impl = *impl_;
  impl.loop = platform::MessageLoop::ForCurrentThread();
  if (!impl.loop) return;
  impl.acquired = g_main_context_acquire(impl.context);
  if (!impl.acquired) return;
  impl.interrupt = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  impl.hwnd = impl.loop->AddWindow(&impl);
  impl.helper = std::thread([&impl] { impl.HelperLoop(); });
  impl.PostCycle();
}

GlibPump::~GlibPump() {
  Impl& impl = *impl_;
  if (!impl.acquired) return;
  {
    std::lock_guard lock(impl.mutex);
    impl.stop = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(impl.interrupt, &one, sizeof one);
  }
  impl.changed.notify_all();
  if (impl.helper.joinable()) impl.helper.join();
  if (impl.loop && impl.hwnd) impl.loop->RemoveWindow(impl.hwnd);
  ::close(impl.interrupt);
  g_main_context_release(impl.context);
}

bool GlibPump::ok() const { return impl_->acquired && impl_->hwnd != 0; }

void GlibPump::Kick() {
  if (ok()) impl_->PostCycle();
}

void GlibPump::Post(std::function<void()> task) {
  if (!ok()) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->tasks.push_back(std::move(task));
  }
  platform::PostMessage(impl_->hwnd, kTaskMessage, 0, 0);
}

}  // namespace toolkit
