/*
 * Checks the process helpers against real child processes: the test's own path and pid, finding
 * running programs by exact file name and by owning user, and starting programs detached. The
 * single-instance lock is then checked across forked children. The fixture points XDG_RUNTIME_DIR
 * at a fresh temporary folder before each of its tests, so lock files land there and go with it.
 * Tests that must change a file's or process's owner skip themselves unless run as root.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/session_signals.h"
#include "platform/single_instance.h"
#include "platform/testing/eventually.h"
#include "platform/testing/test_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using platform::test_support::Eventually;

TEST(PlatformProcessTest, KnowsItsOwnProgram) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  // Holds only when the test binary keeps its built name, "platform_process_test".
  EXPECT_EQ(fs::path(path).filename(), "platform_process_test");
  EXPECT_EQ(ExecutableDir(), fs::path(path).parent_path().string());
  EXPECT_EQ(CurrentProcessId(), static_cast<int>(::getpid()));
  EXPECT_TRUE(IsProcessRunning("platform_process_test"));
}

// Names longer than the kernel's 15-character process name, compared exactly.
TEST(PlatformProcessTest, FindsRunningProgramsByExactFileName) {
  testing::TempDir dir;
  // Unique per run, so that concurrent runs of this test do not see each other.
  const std::string name = "OrluWatchServiceTest" + std::to_string(::getpid()) + ".exe";
  std::string lowerCase = name;
  for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string program = dir / name;
  // The copy of sleep gives a process whose file name the kernel's short name table cannot hold
  // whole.
  fs::copy_file("/bin/sleep", program);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // If exec fails, the child leaves with 127 at once and never runs the rest of the test.
  if (child == 0) {
    ::execl(program.c_str(), program.c_str(), "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Retried, because fork can return before the child has replaced itself with the copy.
  EXPECT_TRUE(Eventually([&] { return IsProcessRunning(name); }));
  // The match is case-sensitive, and ".exe" is part of the name: dropping its last 4 characters
  // finds nothing.
  EXPECT_FALSE(IsProcessRunning(lowerCase));
  EXPECT_FALSE(IsProcessRunning(name.substr(0, name.size() - 4)));
  EXPECT_FALSE(IsProcessRunning(name.substr(0, 15)));  // what the kernel's name table holds
  EXPECT_FALSE(IsProcessRunning(""));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Once waitpid has reaped the killed child, the name is gone.
  EXPECT_FALSE(IsProcessRunning(name));
}

TEST(PlatformProcessTest, CountsOnlyTheProcessesOfTheGivenUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
  testing::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string name = "OrluUserProbe" + std::to_string(::getpid());
  fs::copy_file("/bin/sleep", dir / name);
  const ProcessIdentity nobody{.uid = 65534, .gid = 65534, .workDir = "/"};
  const pid_t child = SpawnChild({dir / name, "600"}, {.identity = &nobody});
  ASSERT_GT(child, 0);
  EXPECT_TRUE(Eventually([&] { return IsProcessRunningAs(name, 65534); }));
  // The same program is not found under uid 0, though the lookup without a user finds it.
  EXPECT_FALSE(IsProcessRunningAs(name, 0));
  EXPECT_TRUE(IsProcessRunning(name));
  ::kill(child, SIGKILL);
  WaitForChild(child);
}

TEST(PlatformProcessTest, StartProcessRunsTheProgramDetached) {
  testing::TempDir dir;
  const std::string marker = dir / "started";
  // With sh -c, the word after the script becomes $0 and the next one $1, so the marker should
  // hold "arg zero" and a newline. The space checks that the argument arrives as one word.
  ASSERT_TRUE(StartProcess("/bin/sh", {"-c", "echo \"$0\" > \"$1\"", "arg zero", marker}));
  EXPECT_TRUE(Eventually([&] { return testing::ReadFile(marker) == "arg zero\n"; }));
  // A bare name is looked up in PATH. A missing file, a name not in PATH and an empty name all
  // give false.
  ASSERT_TRUE(StartProcess("sh", {"-c", "true"}));  // found in PATH
  EXPECT_FALSE(StartProcess(dir / "no-such-program"));
  EXPECT_FALSE(StartProcess("no-such-program-in-path"));
  EXPECT_FALSE(StartProcess(""));
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  // Runs `body` in a child process and returns its exit code.
  template <typename Body>
  int InChild(Body body) {
    const pid_t child = ::fork();
    // _exit keeps the child from running the parent's test teardown and exit handlers. A child
    // ended by a signal gives -1.
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing::TempDir dir;
};

TEST_F(SingleInstanceTest, OneHolderAtATimeAcrossProcesses) {
  // The lock file is the given name plus ".lock", inside XDG_RUNTIME_DIR.
  EXPECT_EQ(SingleInstanceLock::LockFilePath("ORLUSSD"), dir / "ORLUSSD.lock");
  auto held = SingleInstanceLock::TryAcquire("ORLUSSD");
  ASSERT_TRUE(held);
  // While held, a second acquire in the same process fails, but another name is separate.
  EXPECT_FALSE(SingleInstanceLock::TryAcquire("ORLUSSD"));
  EXPECT_TRUE(SingleInstanceLock::TryAcquire("Other"));
  // A forked child sees the parent's lock as taken (0); after reset() it can take it (1).
  EXPECT_EQ(InChild([] { return SingleInstanceLock::TryAcquire("ORLUSSD") ? 1 : 0; }), 0);
  held.reset();
  EXPECT_EQ(InChild([] { return SingleInstanceLock::TryAcquire("ORLUSSD") ? 1 : 0; }), 1);

  // A holder that dies without cleaning up leaves the lock free.
  EXPECT_EQ(InChild([] {
              // The child exits while holding the lock, without running its destructor. The return
              // of 2 is never reached and only gives the lambda an int type.
              auto lock = SingleInstanceLock::TryAcquire("ORLUSSD");
              ::_exit(lock ? 0 : 1);
              return 2;
            }),
            0);
  EXPECT_TRUE(SingleInstanceLock::TryAcquire("ORLUSSD"));
}

// In /tmp anyone can make the lock file first: such a file neither keeps the
// client from starting unnoticed nor makes a second start signal its pid.
TEST_F(SingleInstanceTest, LockFileSomeoneElseCouldHaveMadeIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "the cases are made with chown";
  const std::string path = SingleInstanceLock::LockFilePath("ORLUSSD");
  const struct {
    const char* name;
    std::function<void()> plant;
    const char* reason;
  } cases[] = {
      {"another user's",
       [&] {
         testing::WriteFile(path, "");
         (void)!::chown(path.c_str(), 65534, 65534);
       },
       "belongs to user 65534"},
      {"writable by all",
       [&] {
         testing::WriteFile(path, "");
         ::chmod(path.c_str(), 0666);
       },
       "can be written by others"},
      {"a link", [&] { fs::create_symlink(dir / "elsewhere", path); }, "symbolic link"},
  };
  for (const auto& c : cases) {
    // Each case starts with no file, so what one case planted cannot decide the next.
    fs::remove(path);
    c.plant();
    std::string refusal;
    EXPECT_FALSE(SingleInstanceLock::TryAcquire("ORLUSSD", &refusal)) << c.name;
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.name << ": " << refusal;
  }
  // Refusing the link made nothing at its target.
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));

  // A locked file of another user naming a live process: that process gets no signal.
  fs::remove(path);
  const pid_t victim = SpawnChild({"sleep", "600"});
  ASSERT_GT(victim, 0);
  // The test plays a running instance: a file naming the victim's pid, owned by user 65534 and
  // locked with flock.
  testing::WriteFile(path, std::to_string(victim) + "\n");
  (void)!::chown(path.c_str(), 65534, 65534);
  const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_FALSE(SendShowRequest("ORLUSSD"));
  ::usleep(100 * 1000);
  // After 100 ms, waitpid with WNOHANG gives 0 only if the victim is still alive.
  EXPECT_EQ(::waitpid(victim, nullptr, WNOHANG), 0) << "the named process was signalled";
  ::close(held);
  ::kill(victim, SIGKILL);
  WaitForChild(victim);

  // A file of the caller's own, as the client makes it, is used.
  fs::remove(path);
  std::string refusal;
  EXPECT_TRUE(SingleInstanceLock::TryAcquire("ORLUSSD", &refusal));
  // On success the refusal text is left empty.
  EXPECT_EQ(refusal, "");
}

TEST_F(SingleInstanceTest, NamesStayInsideTheRuntimeFolder) {
  // Slashes become underscores, so "../a/b" names a file directly in the runtime folder, not a
  // path out of it.
  EXPECT_EQ(SingleInstanceLock::LockFilePath("../a/b"), dir / ".._a_b.lock");
  EXPECT_TRUE(SingleInstanceLock::TryAcquire("../a/b"));
}

}  // namespace
}  // namespace platform
