// The client's care for the service, on the real window: a running service is
// left alone, a present one is offered, a missing one is copied in first.
#include "client/shell/service_supervision.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/testing/main_window_fixture.h"
#include "common/install/install_layout.h"
#include "platform/testing/eventually.h"

namespace shell::testing {
namespace {
namespace fs = std::filesystem;

void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

class ServiceSupervisionTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    char pattern[] = "/tmp/orlu-supervision-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    supervision_.active = true;
    supervision_.installRoot = dir_ + "/installed";
    supervision_.copySource = dir_ + "/unpacked";
    // A name no other process has; a test may start one under it.
    supervision_.processName = "OrluSvc" + std::to_string(::getpid());
    supervision_.launch = [this](const std::string& program) {
      launches.push_back(program);
      return true;
    };
    SetServiceSupervisionForTesting(&supervision_);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetServiceSupervisionForTesting(nullptr);
    if (runner_ > 0) {
      ::kill(runner_, SIGKILL);
      ::waitpid(runner_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Starts a process whose program file is named `name`.
  void RunProcessNamed(const std::string& name) {
    fs::copy_file("/bin/sleep", dir_ + "/" + name);
    runner_ = ::fork();
    if (runner_ == 0) {
      const std::string path = dir_ + "/" + name;
      ::execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_TRUE(platform::test_support::Eventually([&] { return IsServiceRunning(name) == 1; }));
  }

  // Opening the window with a drive attached checks the service; `answer` is
  // the pop-up's button, or null when no pop-up is expected.
  void OpenAnswering(const char16_t* answer) {
    sim().Attach("--password abcd --letter E");
    if (answer) ui().OnNextModal([answer](toolkit::testing::UiDriver& d) { d.Click(answer); });
    Open();
  }

  std::string Installed(const std::string& rel) const {
    return supervision_.installRoot + "/" + rel;
  }
  std::string Unpacked(const std::string& rel) const { return supervision_.copySource + "/" + rel; }

  ServiceSupervision supervision_;
  std::vector<std::string> launches;

 private:
  std::string dir_;
  pid_t runner_ = -1;
};

TEST_F(ServiceSupervisionTest, RunningServiceTouchesNothingAndAsksNothing) {
  Touch(Unpacked("service/ORLUSSDServer"));
  RunProcessNamed(supervision_.processName);
  OpenAnswering(nullptr);
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  EXPECT_TRUE(ui().ModalLog().empty());
  EXPECT_FALSE(fs::exists(Installed("")));
  EXPECT_TRUE(launches.empty());
}

TEST_F(ServiceSupervisionTest, PresentProgramIsOfferedAndRunOnlyOnConfirm) {
  Touch(Installed("service/ORLUSSDServer"));
  Touch(Unpacked("app/ORLUSSD"));
  OpenAnswering(u"btn_pop_canel");
  EXPECT_EQ(ui().ModalLog().size(), 1u);
  EXPECT_TRUE(launches.empty());
  EXPECT_FALSE(fs::exists(Installed("app/ORLUSSD")));  // nothing copied

  // The question comes again at the next check.
  ui().OnNextModal([](toolkit::testing::UiDriver& d) { d.Click(u"btn_pop_ok"); });
  window().CheckService();
  EXPECT_EQ(launches, std::vector<std::string>{Installed("service/ORLUSSDServer")});
  EXPECT_EQ(ui().UnexpectedModals(), 0);
}

TEST_F(ServiceSupervisionTest, MissingProgramIsCopiedInBeforeTheQuestion) {
  Touch(Unpacked("app/ORLUSSD"));
  Touch(Unpacked("service/ORLUSSDServer"));
  Touch(Unpacked("app/language/English.ini"));
  // What root will run is not left writable by others, whatever the source's modes.
  fs::permissions(Unpacked("service/ORLUSSDServer"), fs::perms::all);
  fs::permissions(Unpacked("service"), fs::perms::all);
  OpenAnswering(u"btn_pop_canel");
  EXPECT_EQ(ui().ModalLog().size(), 1u);
  EXPECT_TRUE(fs::exists(Installed("service/ORLUSSDServer")));
  EXPECT_TRUE(fs::exists(Installed("app/language/English.ini")));
  EXPECT_TRUE(launches.empty());
  const auto othersWrite = fs::perms::group_write | fs::perms::others_write;
  EXPECT_EQ(fs::status(Installed("service/ORLUSSDServer")).permissions(),
            fs::perms::all & ~othersWrite);
  EXPECT_EQ(fs::status(Installed("service")).permissions(), fs::perms::all & ~othersWrite);
}

TEST_F(ServiceSupervisionTest, ProcessNameDifferingOnlyInCaseIsNotTheService) {
  Touch(Installed("service/ORLUSSDServer"));
  std::string lower = supervision_.processName;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  RunProcessNamed(lower);
  OpenAnswering(u"btn_pop_ok");
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(ServiceSupervisionTest, NeverCopiesAFolderIntoItself) {
  supervision_.installRoot = Unpacked("nested/root");
  Touch(Unpacked("app/ORLUSSD"));
  EXPECT_EQ(EnsureServiceFiles(supervision_), 0);
  EXPECT_FALSE(fs::exists(Unpacked("nested/root/app")));
  supervision_.installRoot = supervision_.copySource;
  EXPECT_EQ(EnsureServiceFiles(supervision_), 0);
}

// The service program runs as root (directly, or through pkexec): only one
// that nobody but root could have put in place, and only from an
// installation of root's even when the environment names another.
TEST(ServiceSupervisionDefaultTest, RootRunsOnlyWhatOnlyRootCouldChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "the cases are made with chown";
  char pattern[] = "/tmp/orlu-launch-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path marker = dir / "ran";
  for (const char* folder : {"rootonly", "shared"}) {
    fs::create_directory(dir / folder);
    // Written aside and renamed, so the marker never shows up empty.
    std::ofstream(dir / folder / "ORLUSSDServer")
        << "#!/bin/sh\necho " << folder << " > " << marker << ".part && mv " << marker << ".part "
        << marker << "\n";
    fs::permissions(dir / folder / "ORLUSSDServer", fs::perms(0755));
  }
  fs::permissions(dir, fs::perms(0755));
  fs::permissions(dir / "rootonly", fs::perms(0755));
  fs::permissions(dir / "shared", fs::perms(0777));

  EXPECT_EQ(LaunchWithOwnToken((dir / "shared/ORLUSSDServer").string()), 0);
  EXPECT_EQ(LaunchWithOwnToken((dir / "rootonly/ORLUSSDServer").string()), 1);
  ASSERT_TRUE(platform::test_support::Eventually([&] { return fs::exists(marker); }));
  std::string ran;
  std::getline(std::ifstream(marker), ran);
  EXPECT_EQ(ran, "rootonly");

  EXPECT_EQ(InstallRootFor(nullptr), install_layout::DefaultInstallRoot());
  EXPECT_EQ(InstallRootFor((dir / "shared").c_str()), install_layout::DefaultInstallRoot());
  EXPECT_EQ(InstallRootFor((dir / "rootonly").c_str()), (dir / "rootonly").string());
  fs::remove_all(dir);
}

// An ordinary user's client asks pkexec to run the service program, as the
// policy's exec.path names it, and pkexec does not inherit the client's
// blocked session signals.
TEST(ServiceSupervisionDefaultTest, UsersClientRunsTheProgramThroughPkexec) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
  char pattern[] = "/tmp/orlu-pkexec-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "out");
  const fs::path program = dir / "ORLUSSDServer";
  std::ofstream(program) << "#!/bin/sh\n";
  std::ofstream(dir / "bin/pkexec")
      << "#!/bin/sh\n{ id -u; echo \"$*\"; grep SigBlk /proc/self/status; } > "
      << dir / "out/pkexec.tmp"
      << " && mv " << dir / "out/pkexec.tmp"
      << " " << dir / "out/pkexec"
      << "\n";
  for (const fs::path& p : {dir, dir / "bin", program, dir / "bin/pkexec"})
    fs::permissions(p, fs::perms(0755));
  fs::permissions(dir / "out", fs::perms(0777));

  const pid_t child = ::fork();
  if (child == 0) {
    sigset_t session;
    sigemptyset(&session);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&session, signal);
    ::pthread_sigmask(SIG_BLOCK, &session, nullptr);
    ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(LaunchWithOwnToken(program.string()) == 1 ? 0 : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(platform::test_support::Eventually([&] { return fs::exists(dir / "out/pkexec"); }));
  std::ifstream seen(dir / "out/pkexec");
  std::string uid, args, mask;
  std::getline(seen, uid);
  std::getline(seen, args);
  std::getline(seen, mask);
  EXPECT_EQ(uid, "65534");
  EXPECT_EQ(args, program.string());
  EXPECT_EQ(mask, "SigBlk:\t0000000000000000");
  fs::remove_all(dir);
}

TEST(ServiceSupervisionDefaultTest, ClientOutsideAnInstallationLeavesTheServiceAlone) {
  // Test programs lie in the build tree, as a client run from there does.
  EXPECT_FALSE(DefaultServiceSupervision().active);
}

}  // namespace
}  // namespace shell::testing
