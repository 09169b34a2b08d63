/*
 * Tests that a ThreadCheckerImpl accepts calls from only one thread, and that members of
 * MessageLoop report a call from another thread. The second test needs ORLU_THREAD_CHECKS. Reports
 * are gathered by WrongThreadCalls and read back with Take.
 */
#include "platform/thread_checker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_loop.h"
#include "platform/testing/wrong_thread_calls.h"

namespace platform {
namespace {

// The thread is joined before returning, so capturing result by reference is sound.
bool OnOtherThread(const std::function<bool()>& check) {
  bool result = false;
  std::thread([&] { result = check(); }).join();
  return result;
}

TEST(ThreadCheckerTest, BoundToTheCreatorUntilDetachedThenToTheNextCaller) {
  ThreadCheckerImpl checker;
  EXPECT_TRUE(checker.CalledOnValidThread());
  EXPECT_FALSE(OnOtherThread([&] { return checker.CalledOnValidThread(); }));

  // After detaching, the first thread that asks becomes the owner.
  checker.DetachFromThread();
  EXPECT_TRUE(OnOtherThread([&] { return checker.CalledOnValidThread(); }));
  EXPECT_FALSE(checker.CalledOnValidThread()) << "the worker that asked first owns it now";
}

// A do-nothing window target, so AddWindow has something to register.
class Target : public MessageTarget {
 public:
  LRESULT HandleMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

TEST(ThreadCheckerTest, MessageLoopOwnerOnlyMembersAreCaughtOnAnotherThread) {
  if (!ORLU_THREAD_CHECKS) GTEST_SKIP() << "thread checks are compiled out of this build";
  // Each owner-thread call below expects an empty list, so the loop relies on Take leaving no
  // earlier report behind.
  testing::WrongThreadCalls calls;
  MessageLoop loop;
  Target target;
  const HWND hwnd = loop.AddWindow(&target);

  struct Case {
    const char* member;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"AddWindow", [&] { loop.RemoveWindow(loop.AddWindow(&target)); }},
      {"SetTimer", [&] { loop.SetTimer(hwnd, 1, 10); }},
      {"KillTimer", [&] { loop.KillTimer(hwnd, 1); }},
      {"NextTimerDue", [&] { loop.NextTimerDue(); }},
      {"RunPending", [&] { loop.RunPending(); }},
      {"SetIdleHook", [&] { loop.SetIdleHook(nullptr); }},
      {"SetEventSource", [&] { loop.SetEventSource(nullptr); }},
      {"EndModal", [&] { loop.EndModal(1); }},
      {"ModalDepth", [&] { loop.ModalDepth(); }},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(testing::WrongThreadCalls::Take(), std::vector<std::string>{})
        << c.member << " on the owning thread";
    std::thread(c.call).join();
    const std::vector<std::string> reported = testing::WrongThreadCalls::Take();
    ASSERT_FALSE(reported.empty()) << c.member << " from another thread went unnoticed";
    // Only the first report is compared, because the AddWindow case also calls RemoveWindow on the
    // same thread.
    EXPECT_EQ(reported.front(), c.member);
  }

  // Posting is for every thread.
  std::thread([&] { PostMessage(hwnd, WM_USER, 0, 0); }).join();
  // No member is named after a PostMessage from another thread.
  EXPECT_EQ(testing::WrongThreadCalls::Take(), std::vector<std::string>{});
  loop.RemoveWindow(hwnd);
}

}  // namespace
}  // namespace platform
