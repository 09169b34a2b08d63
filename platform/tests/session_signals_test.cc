// A second start asks the holder of the lock to show itself; the end of the
// session asks it to close. Run in a child process: the signals are the
// process's own.
#include "platform/session_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/single_instance.h"

namespace platform {
namespace {

// Reads one byte from `fd` within ten seconds; 0 when none came.
char ReadByte(int fd) {
  pollfd ready{fd, POLLIN, 0};
  if (poll(&ready, 1, 10000) <= 0) return 0;
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : 0;
}

// Lock files in a runtime folder of the test's own.
class SessionSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mkdtemp(dir_), nullptr);
    setenv("XDG_RUNTIME_DIR", dir_, 1);
    ASSERT_EQ(pipe(events_), 0);
  }
  void TearDown() override {
    close(events_[0]);
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  // A child that takes the lock `name` with the signals blocked, runs
  // `afterLock` with the write end of the events pipe, then says "r".
  pid_t StartHolder(const std::string& name, const std::function<void(int out)>& afterLock) {
    const pid_t holder = fork();
    if (holder == 0) {
      BlockSessionSignals();
      auto lock = SingleInstanceLock::TryAcquire(name);
      if (!lock) _exit(3);
      afterLock(events_[1]);
      [[maybe_unused]] auto n = write(events_[1], "r", 1);
      for (;;) pause();
    }
    close(events_[1]);
    return holder;
  }

  char dir_[32] = "/tmp/orlu-signals-XXXXXX";
  int events_[2] = {-1, -1};
};

TEST_F(SessionSignalsTest, TheHolderShowsOnRequestAndClosesOnTheEndOfTheSession) {
  const std::string name = "signals-test";
  EXPECT_FALSE(SendShowRequest(name));  // nobody holds it

  const pid_t holder = StartHolder(name, [](int out) {
    ListenForSessionSignals(
        [out] { [[maybe_unused]] auto n = write(out, "s", 1); },
        [out] {
          [[maybe_unused]] auto n = write(out, "c", 1);
          _exit(0);
        });
  });
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ReadByte(events_[0]), 'r');
  EXPECT_EQ(SingleInstanceLock::TryAcquire(name), nullptr);
  EXPECT_TRUE(SendShowRequest(name));
  EXPECT_EQ(ReadByte(events_[0]), 's');
  EXPECT_TRUE(SendShowRequest(name));
  EXPECT_EQ(ReadByte(events_[0]), 's');
  kill(holder, SIGTERM);
  EXPECT_EQ(ReadByte(events_[0]), 'c');
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The lock went with its holder: a stale id in the file is not signalled.
  EXPECT_FALSE(SendShowRequest(name));
}

// The previous client left its id behind and that id now belongs to another
// process of the user; a second start that comes while the new holder is
// still starting must not signal it (SIGUSR1 would end it).
TEST_F(SessionSignalsTest, AStaleIdIsNeverSignalledWhileTheNewHolderStarts) {
  const std::string name = "stale-test";

  const pid_t bystander = fork();
  ASSERT_GE(bystander, 0);
  if (bystander == 0) {
    for (;;) pause();
  }
  {
    std::ofstream stale(SingleInstanceLock::LockFilePath(name));
    stale << bystander << "\n";
  }

  // Holds the lock but listens to nothing yet: its window is still being made.
  const pid_t holder = StartHolder(name, [](int) {});
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ReadByte(events_[0]), 'r');

  std::ifstream recorded(SingleInstanceLock::LockFilePath(name));
  pid_t named = 0;
  recorded >> named;
  EXPECT_EQ(named, holder);
  EXPECT_TRUE(SendShowRequest(name));  // pending, blocked, in the holder

  // An empty file is a holder still starting: nobody is signalled.
  std::filesystem::resize_file(SingleInstanceLock::LockFilePath(name), 0);
  EXPECT_FALSE(SendShowRequest(name));

  int status = 0;
  EXPECT_EQ(waitpid(bystander, &status, WNOHANG), 0) << "the stale id was signalled";
  kill(bystander, SIGKILL);
  kill(holder, SIGKILL);
  waitpid(bystander, &status, 0);
  waitpid(holder, &status, 0);
}

}  // namespace
}  // namespace platform
