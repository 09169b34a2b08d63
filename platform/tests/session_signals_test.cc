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

TEST(SessionSignalsTest, TheHolderShowsOnRequestAndClosesOnTheEndOfTheSession) {
  char dir[] = "/tmp/orlu-signals-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("XDG_RUNTIME_DIR", dir, 1);
  const std::string name = "signals-test";
  EXPECT_FALSE(SendShowRequest(name));  // nobody holds it

  int events[2];
  ASSERT_EQ(pipe(events), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    BlockSessionSignals();
    auto lock = SingleInstanceLock::TryAcquire(name);
    if (!lock) _exit(3);
    const int out = events[1];
    ListenForSessionSignals(
        [out] { [[maybe_unused]] auto n = write(out, "s", 1); },
        [out] {
          [[maybe_unused]] auto n = write(out, "c", 1);
          _exit(0);
        });
    [[maybe_unused]] auto n = write(out, "r", 1);  // ready
    for (;;) pause();
  }
  close(events[1]);
  ASSERT_EQ(ReadByte(events[0]), 'r');
  EXPECT_EQ(SingleInstanceLock::TryAcquire(name), nullptr);
  EXPECT_TRUE(SendShowRequest(name));
  EXPECT_EQ(ReadByte(events[0]), 's');
  EXPECT_TRUE(SendShowRequest(name));
  EXPECT_EQ(ReadByte(events[0]), 's');
  kill(holder, SIGTERM);
  EXPECT_EQ(ReadByte(events[0]), 'c');
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The lock went with its holder: a stale id in the file is not signalled.
  EXPECT_FALSE(SendShowRequest(name));
  close(events[0]);
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(dir);
}

// The previous client left its id behind and that id now belongs to another
// process of the user; a second start that comes while the new holder is
// still starting must not signal it (SIGUSR1 would end it).
TEST(SessionSignalsTest, AStaleIdIsNeverSignalledWhileTheNewHolderStarts) {
  char dir[] = "/tmp/orlu-signals-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("XDG_RUNTIME_DIR", dir, 1);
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

  int events[2];
  ASSERT_EQ(pipe(events), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    BlockSessionSignals();
    auto lock = SingleInstanceLock::TryAcquire(name);
    if (!lock) _exit(3);
    // Holds the lock but listens to nothing yet: its window is still being made.
    [[maybe_unused]] auto n = write(events[1], "r", 1);
    for (;;) pause();
  }
  close(events[1]);
  ASSERT_EQ(ReadByte(events[0]), 'r');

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
  close(events[0]);
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
