// Starting the client in the user's session: which session logind names, the
// environment the client gets, the user it runs as, and the process-name
// test.
#include "service/session_launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/user_service_manager.h"
#include "platform/testing/eventually.h"
#include "platform/testing/test_dir.h"

namespace {

using platform::test_support::Eventually;
using platform::testing::ReadFile;
using platform::testing::TempDir;
using platform::testing::WriteFile;

// A stand-in for loginctl: the seat's and the session's answers.
svc::CommandRunner Logind(const std::string& seat, const std::string& session, int status = 0) {
  return [=](const std::vector<std::string>& argv, std::string* out) {
    if (argv.size() < 2 || argv[0] != "loginctl") return -1;
    if (out) *out = argv[1] == "show-seat" ? seat : session;
    return status;
  };
}

constexpr char kActiveX11[] =
    "Name=alice\nUser=1000\nType=x11\nDisplay=:0\nClass=user\nState=active\n";

struct SessionCase {
  const char* name;
  const char* seat;
  const char* session;
  int status;
  bool found;
};
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class SeatSessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SeatSessionTest, OnlyTheActiveGraphicalUserSessionCounts) {
  const SessionCase& c = GetParam();
  const auto session = svc::FindActiveSeatSession(Logind(c.seat, c.session, c.status));
  ASSERT_EQ(session.has_value(), c.found);
  if (c.found) {
    EXPECT_EQ(session->id, "7");
    EXPECT_EQ(session->uid, 1000u);
    EXPECT_EQ(session->user, "alice");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SeatSessionTest,
    ::testing::Values(
        SessionCase{"X11Desktop", "ActiveSession=7\n", kActiveX11, 0, true},
        SessionCase{"WaylandDesktop", "ActiveSession=7\n",
                    "Name=alice\nUser=1000\nType=wayland\nDisplay=\nClass=user\nState=active\n", 0,
                    true},
        SessionCase{"NoActiveSession", "ActiveSession=\n", kActiveX11, 0, false},
        SessionCase{"LoginScreen", "ActiveSession=7\n",
                    "Name=gdm\nUser=110\nType=wayland\nClass=greeter\nState=active\n", 0, false},
        SessionCase{"TextConsole", "ActiveSession=7\n",
                    "Name=alice\nUser=1000\nType=tty\nClass=user\nState=active\n", 0, false},
        SessionCase{"SessionIdThatIsNoId", "ActiveSession=--help\n", kActiveX11, 0, false},
        SessionCase{"LogindUnreachable", "", "", 1, false}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

TEST(ClientEnvironmentTest, TakesTheSessionsDisplayAndLanguageButNotTheServicesSecrets) {
  svc::SeatSession session{"7", 1000, "alice", "wayland", ""};
  const std::map<std::string, std::string> sessionEnv = {
      {"WAYLAND_DISPLAY", "wayland-0"}, {"LANG", "de_DE.UTF-8"}, {"SSH_AUTH_SOCK", "/x"}};
  const std::map<std::string, std::string> serviceEnv = {
      {"DRIVESIM_DIR", "/run/drivesim"},
      {"CREDENTIALS_DIRECTORY", "/run/credentials/x"},
      {"HOME", "/root"}};
  const auto env =
      svc::ClientEnvironment(session, "/home/alice", "/bin/bash", sessionEnv, serviceEnv);
  const std::vector<std::string> expected = {
      "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
      "DRIVESIM_DIR=/run/drivesim",
      "HOME=/home/alice",
      "LANG=de_DE.UTF-8",
      "LOGNAME=alice",
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "SHELL=/bin/bash",
      "USER=alice",
      "WAYLAND_DISPLAY=wayland-0",
      "XDG_RUNTIME_DIR=/run/user/1000",
      "XDG_SEAT=seat0",
      "XDG_SESSION_ID=7",
      "XDG_SESSION_TYPE=wayland",
  };
  EXPECT_EQ(env, expected);
}

TEST(ClientEnvironmentTest, InputMethodComesAlongAndLogindsDisplayGoesFirst) {
  svc::SeatSession session{"7", 1000, "alice", "x11", ":0"};
  const std::map<std::string, std::string> sessionEnv = {{"DISPLAY", ":1"},
                                                         {"XMODIFIERS", "@im=fcitx"},
                                                         {"GTK_IM_MODULE", "fcitx"},
                                                         {"QT_IM_MODULE", "fcitx"},
                                                         {"SDL_IM_MODULE", "fcitx"}};
  const auto env = svc::ClientEnvironment(session, "/home/alice", "", sessionEnv, {});
  for (const char* entry : {"DISPLAY=:0", "XMODIFIERS=@im=fcitx", "GTK_IM_MODULE=fcitx",
                            "QT_IM_MODULE=fcitx", "SDL_IM_MODULE=fcitx"})
    EXPECT_NE(std::find(env.begin(), env.end(), entry), env.end()) << entry;
  EXPECT_EQ(std::find(env.begin(), env.end(), "DISPLAY=:1"), env.end());
}

// Which process's environment stands for the desktop session; the first of
// the session's own ends the search.
TEST(SessionEnvironmentTest, TheSessionsOwnProcessesAndNeverARemoteLogin) {
  using Env = std::map<std::string, std::string>;
  const Env sshShell = {{"DISPLAY", "localhost:10.0"},
                        {"SSH_CONNECTION", "10.0.0.2 5 10.0.0.1 22"},
                        {"XDG_SESSION_ID", "12"}};
  const Env otherDisplay = {{"DISPLAY", ":1"}, {"XDG_SESSION_ID", "3"}};
  const Env ownSession = {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "7"}, {"XMODIFIERS", "@im=ibus"}};
  const Env ownLater = {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "7"}, {"XMODIFIERS", "@im=fcitx"}};
  const Env sameDisplay = {{"DISPLAY", ":0"}, {"XMODIFIERS", "@im=fcitx"}};
  const Env sameDisplayLater = {{"DISPLAY", ":0"}, {"LANG", "fr_FR.UTF-8"}};
  const Env wayland = {{"WAYLAND_DISPLAY", "wayland-0"}};
  const svc::SeatSession x11{"7", 1000, "alice", "x11", ":0"};
  const svc::SeatSession waylandSession{"7", 1000, "alice", "wayland", ""};
  const struct {
    const char* name;
    const svc::SeatSession& session;
    std::vector<Env> candidates;
    Env chosen;
    std::size_t looked;
  } cases[] = {
      {"own session before earlier processes, and no further",
       x11,
       {sshShell, sameDisplay, ownSession, ownLater, otherDisplay},
       ownSession,
       3},
      {"else the first on logind's display",
       x11,
       {sshShell, otherDisplay, sameDisplay, sameDisplayLater},
       sameDisplay,
       4},
      {"nothing rather than a forwarded display", x11, {sshShell, otherDisplay}, {}, 2},
      {"any local one when logind knows no display", waylandSession, {sshShell, wayland}, wayland,
       2},
  };
  for (const auto& c : cases) {
    std::size_t looked = 0;
    const auto chosen = svc::SessionEnvironmentFrom(c.session, [&](const auto& visit) {
      for (const Env& env : c.candidates) {
        ++looked;
        if (visit(env)) return;
      }
    });
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(looked, c.looked) << c.name;
  }
}

TEST(ClientEnvironmentTest, NoDisplayMeansNoLaunch) {
  svc::SeatSession session{"7", 1000, "alice", "wayland", ""};
  EXPECT_TRUE(svc::ClientEnvironment(session, "/home/alice", "", {}, {}).empty());
}

constexpr char kNobodysSession[] =
    "Name=nobody\nUser=65534\nType=x11\nDisplay=:42\nClass=user\nState=active\n";

// The client's launch as root for the session's user (nobody here): a probe
// stands in for the client, and a recording stand-in for systemd-run for the
// user's service manager, whose socket is made in a runtime folder of the
// test's own.
class ClientLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to take another user's identity";
    ::chmod(dir.path().c_str(), 0777);
    // It says who it is, then becomes a program that holds only what it got.
    WriteFile(dir / "probe",
              "#!/bin/sh\necho \"$$ $(id -u) $(id -g) $DISPLAY\" > \"$ORLUSSD_PROBE_OUT\"\n"
              "exec sleep 30\n");
    WriteFile(dir / "systemd-run", "#!/bin/sh\n{ id -u; echo \"XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\"; "
                                   "for a in \"$@\"; do echo \"$a\"; done; } > '" +
                                       (dir / "asked") + "'\nexit \"$(cat '" + (dir / "answer") +
                                       "')\"\n");
    WriteFile(dir / "answer", "0");
    for (const char* program : {"probe", "systemd-run"}) ::chmod((dir / program).c_str(), 0755);
    ::setenv("ORLUSSD_PROBE_OUT", (dir / "probe.out").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ORLUSSD_PROBE_OUT");
    if (const pid_t pid = ProbePid(false); pid > 0) ::kill(pid, SIGKILL);
  }

  bool Launch(const std::string& program) {
    return svc::LaunchInConsoleSession(
        program, Logind("ActiveSession=9\n", kNobodysSession),
        platform::UserServiceManager(dir / "run", dir / "systemd-run"));
  }
  // The user's service manager runs: its private socket, owned by `owner`.
  void UserManagerRuns(uid_t owner) {
    const std::string folder = dir / "run/65534/systemd";
    std::filesystem::create_directories(folder);
    const std::string socketPath = folder + "/private";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_EQ(::lchown(socketPath.c_str(), owner, owner), 0);
  }
  // The probe's process id, once it wrote it (waited for when `wait`).
  pid_t ProbePid(bool wait = true) {
    if (wait) Eventually([&] { return ReadFile(dir / "probe.out").find('\n') != std::string::npos; });
    return static_cast<pid_t>(std::atol(ReadFile(dir / "probe.out").c_str()));
  }
  std::vector<std::string> Asked() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(dir / "asked"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir dir;
};

// Without a service manager of the user's the client is started directly:
// as the user, with none of the service's descriptors, streams or variables.
TEST_F(ClientLaunchTest, DirectLaunchTakesNothingOfTheServices) {
  const int leaked = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);  // no close-on-exec
  ASSERT_GE(leaked, 3);
  ::setenv("SERVICE_ONLY_SECRET", "x", 1);
  const bool launched = Launch(dir / "probe");
  ::unsetenv("SERVICE_ONLY_SECRET");
  ::close(leaked);
  ASSERT_TRUE(launched);
  const pid_t pid = ProbePid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ReadFile(dir / "probe.out"), std::to_string(pid) + " 65534 65534 :42\n");
  const std::string proc = "/proc/" + std::to_string(pid);
  ASSERT_TRUE(Eventually([&] {
    return std::filesystem::read_symlink(proc + "/exe").filename() == "sleep";
  }));
  // Asleep, so the loader has closed the libraries it opened while starting.
  ASSERT_TRUE(Eventually([&] {
    const std::string stat = ReadFile(proc + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close + 1, 3, " S ") == 0;
  }));
  std::vector<std::string> fds;
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
    fds.push_back(entry.path().filename());
    EXPECT_EQ(std::filesystem::read_symlink(entry.path()), "/dev/null") << entry.path();
  }
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
  const std::set<std::string> allowed = {
      "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "HOME", "LOGNAME", "PATH", "PWD", "SHELL", "USER",
      "XDG_RUNTIME_DIR", "XDG_SEAT", "XDG_SESSION_ID", "XDG_SESSION_TYPE"};
  std::istringstream environ(ReadFile(proc + "/environ"));
  for (std::string entry; std::getline(environ, entry, '\0');) {
    const std::string name = entry.substr(0, entry.find('='));
    EXPECT_TRUE(allowed.contains(name) || name.starts_with("ORLU") || name.starts_with("DRIVESIM_"))
        << name;
  }
  EXPECT_TRUE(Asked().empty());  // no service manager was asked

  EXPECT_FALSE(Launch(dir / "missing"));
}

// Where the user's service manager runs, it is asked, as the user, for a
// transient unit; a refusal falls back to the direct launch, and a socket that
// is not the user's is no manager of the user's.
TEST_F(ClientLaunchTest, UsersServiceManagerStartsItWhereOneRuns) {
  UserManagerRuns(65534);
  // A program the manager says it started is not started again directly
  // (which would fail for a missing file).
  ASSERT_TRUE(Launch(dir / "missing"));
  const auto asked = Asked();
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(asked[0], "65534");
  EXPECT_EQ(asked[1], "XDG_RUNTIME_DIR=" + (dir / "run/65534"));
  EXPECT_EQ(asked.back(), dir / "missing");
  for (const char* word : {"--user", "--property=Type=exec", "--setenv=DISPLAY=:42",
                           "--setenv=HOME=/nonexistent", "--"})
    EXPECT_NE(std::find(asked.begin(), asked.end(), word), asked.end()) << word;

  WriteFile(dir / "answer", "1");
  ASSERT_TRUE(Launch(dir / "probe"));
  EXPECT_GT(ProbePid(), 0);
  EXPECT_EQ(Asked().back(), dir / "probe");

  std::filesystem::remove(dir / "asked");
  std::filesystem::remove_all(dir / "run");
  UserManagerRuns(0);
  EXPECT_FALSE(Launch(dir / "missing"));
  EXPECT_TRUE(Asked().empty());
}

// Fast user switching: a client of a user who is not at the seat does not
// keep the service from starting one for the user who is.
TEST(ClientRunningTest, OnlyTheActiveSessionsUserCounts) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string name = "OrluClient" + std::to_string(::getpid());
  std::filesystem::copy_file("/bin/sleep", dir / name);
  const platform::ProcessIdentity nobody{.uid = 65534, .gid = 65534, .workDir = "/"};
  const pid_t pid = platform::SpawnChild({dir / name, "30"}, {.identity = &nobody});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually([&] { return svc::IsClientRunning(name); }));
  auto seatOf = [](const std::string& uid) {
    return Logind("ActiveSession=9\n",
                  "Name=u\nUser=" + uid + "\nType=x11\nDisplay=:0\nClass=user\nState=active\n");
  };
  EXPECT_TRUE(svc::IsClientRunningInActiveSession(name, seatOf("65534")));
  EXPECT_FALSE(svc::IsClientRunningInActiveSession(name, seatOf("1000")));
  EXPECT_FALSE(svc::IsClientRunningInActiveSession(name, Logind("ActiveSession=\n", "")));
  ::kill(pid, SIGKILL);
  platform::WaitForChild(pid);
}

TEST(ClientRunningTest, NameMustMatchExactlyWithLetterCase) {
  TempDir dir;
  // A program whose file name differs from the one looked for only in case.
  const std::string name = "OrluProbe" + std::to_string(::getpid());
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::filesystem::copy_file("/bin/sleep", dir / lower);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string path = dir / lower;
    ::execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually([&] { return svc::IsClientRunning(lower); }));
  EXPECT_FALSE(svc::IsClientRunning(name));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
