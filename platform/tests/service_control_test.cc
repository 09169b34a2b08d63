/*
 * Tests two service managers. One is an in-memory fake that tracks each service's state and
 * records every call. The other is the systemd manager, whose systemctl calls go to a recorder
 * lambda that logs each joined command and returns set show output and an enable status. The
 * systemd tests check the unit text written into a test folder, the refusal of unsafe input, the
 * undoing of a failed enable, and how LoadState and ActiveState map to ServiceState. The last test
 * binds a datagram socket, points NOTIFY_SOCKET at it and receives the notify message.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/fake_service_manager.h"
#include "platform/systemd_service_manager.h"
#include "platform/testing/test_dir.h"

namespace platform {
namespace {

using Scope = SystemdServiceManager::Scope;

// FailNext makes only the next call of that kind fail, so the retry right after it succeeds.
TEST(FakeServiceManagerTest, FollowsTheLifeOfAService) {
  FakeServiceManager manager;
  EXPECT_EQ(manager.Query("svc"), ServiceState::kNotInstalled);
  EXPECT_FALSE(manager.Start("svc"));
  EXPECT_TRUE(manager.Install("svc", "watches drives", "/opt/svc"));
  EXPECT_FALSE(manager.Install("svc", "again", "/opt/svc"));
  EXPECT_EQ(manager.Query("svc"), ServiceState::kStopped);
  EXPECT_TRUE(manager.Start("svc"));
  // Starting a service that is already running fails, just as starting one that is not installed
  // does.
  EXPECT_FALSE(manager.Start("svc"));
  EXPECT_EQ(manager.Query("svc"), ServiceState::kRunning);
  EXPECT_TRUE(manager.Stop("svc"));
  EXPECT_EQ(manager.Query("svc"), ServiceState::kStopped);
  manager.FailNext("start");
  EXPECT_FALSE(manager.Start("svc"));
  EXPECT_TRUE(manager.Start("svc"));
  // SetState forces a state directly. It adds nothing to Calls, as the list below shows.
  manager.SetState("svc", ServiceState::kStartPending);
  EXPECT_EQ(manager.Query("svc"), ServiceState::kStartPending);
  EXPECT_EQ(manager.Services().at("svc").exePath, "/opt/svc");
  manager.FailNext("remove");
  EXPECT_FALSE(manager.Remove("svc"));
  EXPECT_TRUE(manager.Remove("svc"));
  EXPECT_FALSE(manager.Remove("svc"));
  EXPECT_EQ(manager.Query("svc"), ServiceState::kNotInstalled);
  // The 11 entries match each Start, Install, Stop and Remove above in order, refused and injected
  // failures included. Query, SetState, FailNext and Services add none.
  EXPECT_EQ(manager.Calls(),
            (std::vector<std::string>{"start svc", "install svc", "install svc", "start svc",
                                      "start svc", "stop svc", "start svc", "start svc",
                                      "remove svc", "remove svc", "remove svc"}));
}

// systemctl replaced by a recorder; no test touches the real systemd.
class SystemdServiceManagerTest : public ::testing::Test {
 protected:
  // The unit files go into the test folder, and the command runner is the lambda below, which
  // captures this. A test can therefore change showOutput or enableStatus after the manager is
  // built.
  SystemdServiceManager Manager(Scope scope = Scope::kUser) {
    return SystemdServiceManager(
        scope, dir / "units", [this](const std::vector<std::string>& argv, std::string* out) {
          std::string line;
          // Joins argv with single spaces, for example {"systemctl", "--user", "enable",
          // "x.service"} into "systemctl --user enable x.service".
          for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
          commands.push_back(line);
          if (out && line.find(" show ") != std::string::npos) *out = showOutput;
          // Only enable commands can be made to fail. Every other command returns 0.
          return line.find(" enable ") != std::string::npos ? enableStatus : 0;
        });
  }

  testing::TempDir dir;
  std::vector<std::string> commands;
  // By default, show reports the unit as not found, so Install treats it as not installed.
  std::string showOutput = "LoadState=not-found\nActiveState=inactive\n";
  int enableStatus = 0;
};

TEST_F(SystemdServiceManagerTest, InstallWritesAUnitAndEnablesIt) {
  auto manager = Manager();
  // The "%" in the description and the blank in the path make the unit text below need quoting.
  ASSERT_TRUE(manager.Install("ORLUSSDServer", "Watches 100% of drives", "/opt/my app/Server"));
  EXPECT_EQ(testing::ReadFile(dir / "units/ORLUSSDServer.service"),
            "[Unit]\nDescription=Watches 100%% of drives\n\n"
            "[Service]\nType=notify\nNotifyAccess=main\nExecStart=\"/opt/my app/Server\"\n"
            "# A stop or restart ends the service only: a client it started belongs to\n"
            "# the user and stays open.\n"
            "KillMode=process\n"
            "# The service keeps its state (the letter map it watches) in a folder\n"
            "# of its own that only it can write.\n"
            "RuntimeDirectory=ORLUSSDServer\nRuntimeDirectoryMode=0700\n\n"
            "[Install]\nWantedBy=default.target\n");
  // Install first asks show whether the unit is known, then reloads and enables. User scope adds
  // --user to each command.
  EXPECT_EQ(commands,
            (std::vector<std::string>{"systemctl --user show --property=LoadState,ActiveState "
                                      "ORLUSSDServer.service",
                                      "systemctl --user daemon-reload",
                                      "systemctl --user enable ORLUSSDServer.service"}));
  // Installed already, as it would be written again: refused.
  EXPECT_FALSE(manager.Install("ORLUSSDServer", "Watches 100% of drives", "/opt/my app/Server"));
}

TEST_F(SystemdServiceManagerTest, InstallRefusesUnsafeInputAndUndoesAFailedEnable) {
  auto manager = Manager(Scope::kSystem);
  // Each of these is refused: a name with a path separator, a name with a blank, a newline that
  // would add a line to the unit, and a relative path. The empty command list shows that no
  // systemctl call runs before the refusal.
  EXPECT_FALSE(manager.Install("../evil", "d", "/opt/s"));
  EXPECT_FALSE(manager.Install("a b", "d", "/opt/s"));
  EXPECT_FALSE(manager.Install("svc", "line\nExecStartPre=/bin/evil", "/opt/s"));
  EXPECT_FALSE(manager.Install("svc", "d", "relative/path"));
  EXPECT_TRUE(commands.empty());

  // When enable fails, Install fails and removes the unit file. The last command is a
  // daemon-reload, with no --user in system scope.
  enableStatus = 1;
  EXPECT_FALSE(manager.Install("svc", "d", "/opt/s"));
  EXPECT_FALSE(std::filesystem::exists(dir / "units/svc.service"));
  EXPECT_EQ(commands.back(), "systemctl daemon-reload");
}

// A crash while the unit was written leaves a file that differs from the
// unit: installing writes it whole again. A link (a masked unit) stays.
TEST_F(SystemdServiceManagerTest, InstallRewritesAUnitCutShortAndLeavesALinkAlone) {
  auto manager = Manager(Scope::kSystem);
  const std::string unit = dir / "units/svc.service";
  // UnitFileText builds the expected text without writing anything.
  const std::string whole = SystemdServiceManager::UnitFileText(Scope::kSystem, "svc", "d", "/opt/s");
  std::filesystem::create_directories(dir / "units");
  // There are two cut-short forms, an empty file and the first half of the unit. With a unit file
  // already present, the recorded commands hold no show query.
  for (const std::string& cutShort : {std::string(), whole.substr(0, whole.size() / 2)}) {
    testing::WriteFile(unit, cutShort);
    commands.clear();
    EXPECT_TRUE(manager.Install("svc", "d", "/opt/s"));
    EXPECT_EQ(testing::ReadFile(unit), whole);
    EXPECT_EQ(commands, (std::vector<std::string>{"systemctl daemon-reload",
                                                  "systemctl enable svc.service"}));
  }
  EXPECT_FALSE(manager.Install("svc", "d", "/opt/s"));  // as it should be
  // Exactly one entry remains, so the rewrite left no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "units"),
                          std::filesystem::directory_iterator()),
            1);  // nothing left beside it

  std::filesystem::remove(unit);
  std::filesystem::create_symlink("/dev/null", unit);
  commands.clear();
  EXPECT_FALSE(manager.Install("svc", "d", "/opt/s"));
  EXPECT_TRUE(std::filesystem::is_symlink(unit));
  EXPECT_TRUE(commands.empty());
}

TEST_F(SystemdServiceManagerTest, RemoveDisablesAndDeletesOnlyItsOwnFile) {
  auto manager = Manager();
  // Removing a service that was never installed returns false.
  EXPECT_FALSE(manager.Remove("svc"));  // not installed
  ASSERT_TRUE(manager.Install("svc", "watches drives", "/opt/svc"));
  commands.clear();
  EXPECT_TRUE(manager.Remove("svc"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir / "units") / "svc.service"));
  EXPECT_EQ(commands, (std::vector<std::string>{"systemctl --user disable svc.service",
                                                "systemctl --user daemon-reload"}));
  // A link there (a masked unit) is the administrator's.
  std::filesystem::create_symlink("/dev/null", std::filesystem::path(dir / "units") / "svc.service");
  // Remove refuses the link and leaves it in place.
  EXPECT_FALSE(manager.Remove("svc"));
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::path(dir / "units") / "svc.service"));
}

TEST_F(SystemdServiceManagerTest, UnitQuotesCommandSpecialCharacters) {
  // A colon in the name gives empty text, which marks the unit as refused.
  EXPECT_FALSE(SystemdServiceManager::UnitFileText(Scope::kSystem, "a:b", "d", "/opt/s").size());
  // A quote and a backslash are each escaped with a backslash, "$" becomes "$$" and "%" becomes
  // "%%", and the whole path sits in double quotes.
  EXPECT_EQ(SystemdServiceManager::UnitFileText(Scope::kSystem, "svc", "d", "/opt/a\"b\\c$d%e")
                    .find("ExecStart=\"/opt/a\\\"b\\\\c$$d%%e\"\n") != std::string::npos,
            true);
}

TEST_F(SystemdServiceManagerTest, StartStopAndQuery) {
  auto manager = Manager();
  EXPECT_TRUE(manager.Start("svc"));
  EXPECT_TRUE(manager.Stop("svc"));
  // A name with a blank is refused before any command, so the list below has only two entries.
  EXPECT_FALSE(manager.Start("bad name"));
  EXPECT_EQ(commands, (std::vector<std::string>{"systemctl --user start --no-block svc.service",
                                                "systemctl --user stop --no-block svc.service"}));
  // A not-found LoadState means not installed whatever ActiveState says, "failed" counts as
  // stopped, and empty output is unknown.
  const struct {
    std::string show;
    ServiceState state;
  } cases[] = {
      {"LoadState=not-found\nActiveState=inactive\n", ServiceState::kNotInstalled},
      {"LoadState=loaded\nActiveState=inactive\n", ServiceState::kStopped},
      {"LoadState=loaded\nActiveState=failed\n", ServiceState::kStopped},
      {"LoadState=loaded\nActiveState=activating\n", ServiceState::kStartPending},
      {"LoadState=loaded\nActiveState=active\n", ServiceState::kRunning},
      {"LoadState=loaded\nActiveState=deactivating\n", ServiceState::kStopPending},
      {"", ServiceState::kUnknown},
  };
  for (const auto& c : cases) {
    showOutput = c.show;
    EXPECT_EQ(manager.Query("svc"), c.state) << c.show;
  }
}

TEST(NotifyServiceManagerTest, SendsTheStateToTheNotifySocket) {
  ::unsetenv("NOTIFY_SOCKET");
  // With no NOTIFY_SOCKET set, there is nowhere to send, and the call returns false.
  EXPECT_FALSE(NotifyServiceManager("READY=1"));

  testing::TempDir dir;
  const std::string path = dir / "notify";
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and at most size − 1 bytes are copied, so sun_path stays
  // null-terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
  EXPECT_TRUE(NotifyServiceManager("READY=1"));
  char buffer[64] = {};
  // 7 is the length of "READY=1": the message arrives without a terminating null.
  EXPECT_EQ(::recv(fd, buffer, sizeof buffer, 0), 7);
  EXPECT_STREQ(buffer, "READY=1");
  ::unsetenv("NOTIFY_SOCKET");
  ::close(fd);
}

}  // namespace
}  // namespace platform
