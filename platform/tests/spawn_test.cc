// Starting programs: what a child inherits of this process's signal state,
// and how each way of starting reports a program that cannot run.
#include "platform/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/testing/eventually.h"
#include "platform/testing/test_dir.h"

namespace platform {
namespace {

using platform::test_support::Eventually;

// The blocked and ignored signal sets of a /proc/<pid>/status text, without
// the signals the C library keeps for itself between the standard and the
// real-time ones: no program can change those (they come as they were
// inherited, ignored under some process supervisors), and none uses them.
std::string SignalSets(const std::string& status) {
  std::uint64_t reserved = 0;
  for (int signal = 32; signal < SIGRTMIN; ++signal) reserved |= std::uint64_t{1} << (signal - 1);
  std::istringstream lines(status);
  std::string sets;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("SigBlk:") && !line.starts_with("SigIgn:")) continue;
    const std::uint64_t bits = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits & ~reserved));
    sets += line.substr(0, line.find(':') + 1) + "\t" + text + "\n";
  }
  return sets;
}

constexpr char kClean[] = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n";

// The client's state: its session signals blocked (taken by a listener
// thread) and SIGPIPE ignored (the HTTPS client).
class BlockedSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &savedMask_);
    savedPipe_ = std::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    std::signal(SIGPIPE, savedPipe_);
    ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
  }

  testing::TempDir dir;

 private:
  sigset_t savedMask_{};
  void (*savedPipe_)(int) = SIG_DFL;
};

TEST_F(BlockedSignalsTest, EveryChildStartsWithNothingBlockedOrIgnored) {
  std::string output;
  ASSERT_EQ(RunForOutput({"cat", "/proc/self/status"}, &output), 0);
  EXPECT_EQ(SignalSets(output), kClean) << "waited-for child";

  const std::string detached = dir / "detached";
  ASSERT_TRUE(SpawnDetached({"/bin/cp", "/proc/self/status", detached}));
  ASSERT_TRUE(Eventually([&] { return !SignalSets(testing::ReadFile(detached)).empty(); }));
  EXPECT_EQ(SignalSets(testing::ReadFile(detached)), kClean) << "detached child";

  if (::geteuid() != 0) GTEST_SKIP() << "taking another identity needs root";
  ::chmod(dir.path().c_str(), 0777);
  const ProcessIdentity nobody{.uid = 65534, .gid = 65534, .workDir = "/", .environment = {}};
  const std::string asNobody = dir / "as-nobody";
  ASSERT_TRUE(SpawnDetached({"/bin/cp", "/proc/self/status", asNobody}, {.identity = &nobody}));
  ASSERT_TRUE(Eventually([&] { return !SignalSets(testing::ReadFile(asNobody)).empty(); }));
  EXPECT_EQ(SignalSets(testing::ReadFile(asNobody)), kClean) << "child of another identity";
}

TEST(SpawnTest, ExitStatusOutputAndProgramsThatCannotRun) {
  std::string output;
  EXPECT_EQ(RunForOutput({"sh", "-c", "echo out; echo err >&2; exit 3"}, &output), 3);
  EXPECT_EQ(output, "out\n");  // standard error is not collected
  EXPECT_EQ(RunForOutput({"sh", "-c", "kill -9 $$"}, nullptr), -1);

  EXPECT_EQ(RunForOutput({"no-such-program-in-path"}, nullptr), -1);
  EXPECT_EQ(SpawnChild({"/no/such/program"}), -1);
  EXPECT_EQ(SpawnChild({}), -1);
  EXPECT_FALSE(SpawnDetached({"/no/such/program"}));
  // Another identity is never given a program found through our PATH.
  const ProcessIdentity self{.uid = ::getuid(), .gid = ::getgid(), .workDir = "/"};
  EXPECT_FALSE(SpawnDetached({"true"}, {.identity = &self}));

  const pid_t child = SpawnChild({"sh", "-c", "exit 7"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForChild(child), 7);
}

// A descriptor this process opened without close-on-exec (as a library may)
// is not the child's.
TEST(SpawnTest, ChildGetsOnlyItsStandardStreams) {
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  std::string output;
  EXPECT_EQ(RunForOutput({"sh", "-c", "ls /proc/$$/fd"}, &output), 0);
  ::close(leaked);
  EXPECT_EQ(output, "0\n1\n2\n");
}

}  // namespace
}  // namespace platform
