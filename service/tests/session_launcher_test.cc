// Starting the client in the user's session: which session logind names, the
// environment the client gets, the user it runs as, and the process-name
// test.
#include "service/session_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/process.h"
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

// Which process's environment stands for the desktop session.
TEST(SessionEnvironmentTest, TheSessionsOwnProcessesAndNeverARemoteLogin) {
  using Env = std::map<std::string, std::string>;
  const Env sshShell = {{"DISPLAY", "localhost:10.0"},
                        {"SSH_CONNECTION", "10.0.0.2 5 10.0.0.1 22"},
                        {"XDG_SESSION_ID", "12"}};
  const Env otherDisplay = {{"DISPLAY", ":1"}, {"XDG_SESSION_ID", "3"}};
  const Env ownSession = {{"DISPLAY", ":0"}, {"XDG_SESSION_ID", "7"}, {"XMODIFIERS", "@im=ibus"}};
  const Env sameDisplay = {{"DISPLAY", ":0"}, {"XMODIFIERS", "@im=fcitx"}};
  const Env wayland = {{"WAYLAND_DISPLAY", "wayland-0"}};
  const svc::SeatSession x11{"7", 1000, "alice", "x11", ":0"};
  const svc::SeatSession waylandSession{"7", 1000, "alice", "wayland", ""};
  const struct {
    const char* name;
    const svc::SeatSession& session;
    std::vector<Env> candidates;
    Env chosen;
  } cases[] = {
      {"own session before earlier processes",
       x11,
       {sshShell, otherDisplay, ownSession},
       ownSession},
      {"else one on logind's display", x11, {sshShell, otherDisplay, sameDisplay}, sameDisplay},
      {"nothing rather than a forwarded display", x11, {sshShell, otherDisplay}, {}},
      {"any local one when logind knows no display", waylandSession, {sshShell, wayland}, wayland},
  };
  for (const auto& c : cases)
    EXPECT_EQ(svc::SessionEnvironmentAmong(c.session, c.candidates), c.chosen) << c.name;
}

TEST(ClientEnvironmentTest, NoDisplayMeansNoLaunch) {
  svc::SeatSession session{"7", 1000, "alice", "wayland", ""};
  EXPECT_TRUE(svc::ClientEnvironment(session, "/home/alice", "", {}, {}).empty());
}

TEST(SessionLaunchTest, ClientRunsAsTheSessionsUserNotAsTheService) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take another user's identity";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::string out = dir / "who";
  // The probe stands in for the client: it writes who it is and what it sees.
  WriteFile(dir / "probe",
            "#!/bin/sh\necho \"$(id -u) $(id -g) $DISPLAY $HOME\" > \"$ORLUSSD_PROBE_OUT\"\n");
  ::chmod((dir / "probe").c_str(), 0755);
  ::setenv("ORLUSSD_PROBE_OUT", out.c_str(), 1);
  const std::string session =
      "Name=nobody\nUser=65534\nType=x11\nDisplay=:42\nClass=user\nState=active\n";
  ASSERT_TRUE(svc::LaunchInConsoleSession(dir / "probe", Logind("ActiveSession=9\n", session)));
  ::unsetenv("ORLUSSD_PROBE_OUT");
  ASSERT_TRUE(Eventually([&] { return ReadFile(out).find('\n') != std::string::npos; }));
  EXPECT_EQ(ReadFile(out).substr(0, 12), "65534 65534 ");
  EXPECT_NE(ReadFile(out).find(" :42 "), std::string::npos);

  EXPECT_FALSE(svc::LaunchInConsoleSession(dir / "missing", Logind("ActiveSession=9\n", session)));
  EXPECT_FALSE(svc::LaunchInConsoleSession(dir / "probe", Logind("ActiveSession=\n", session)));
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
