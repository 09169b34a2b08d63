// The controller against the systemd service manager, with a stand-in for
// systemctl on PATH that records its calls and answers with a scripted state;
// and how the program tells the service's role from its start.
#include "service/controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/install/install_layout.h"
#include "platform/fake_service_manager.h"
#include "platform/systemd_service_manager.h"
#include "platform/testing/test_dir.h"
#include "service/session_launcher.h"

namespace {

using platform::SystemdServiceManager;
using platform::testing::ReadFile;
using platform::testing::TempDir;
using platform::testing::WriteFile;

// The path the controller is told is its own. It contains a space, so the unit's ExecStart line
// must quote it, as the first test checks.
constexpr char kOwnPath[] = "/opt/KrypDisk/ORLU SSD/service/ORLUSSDServer";

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    std::filesystem::create_directories(dir_ / "bin");
    WriteFile(dir_ / "bin/systemctl",
              "#!/bin/sh\n"
              "d='" +
                  dir_.path() +
                  "'\n"
                  "echo \"$*\" >> \"$d/calls\"\n"
                  "case \"$1\" in\n"
                  "  show) cat \"$d/state\" ;;\n"
                  "  start) [ -e \"$d/fail-start\" ] && exit 1 ;;\n"
                  "esac\n"
                  "exit 0\n");
    ::chmod((dir_ / "bin/systemctl").c_str(), 0755);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    ::setenv("PATH", (dir_ / "bin:" + savedPath_).c_str(), 1);

    io_.say = [this](const std::string& m) { messages.push_back(m); };
    // The answer is read at call time, so a test sets answerYes before Run, never after.
    io_.ask = [this](const std::string& q) {
      questions.push_back(q);
      return answerYes;
    };
    // The path and the installation problem are both read when the controller asks for them.
    // Clearing ownPath or setting installationProblem beforehand changes the current run.
    io_.ownPath = [this] { return ownPath; };
    io_.installationProblem = [this] { return installationProblem; };
  }
  void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

  void SetState(const std::string& load, const std::string& active) {
    WriteFile(dir_ / "state", "LoadState=" + load + "\nActiveState=" + active + "\n");
  }
  // Only the file's existence counts; its content is left empty.
  void FailStart() { WriteFile(dir_ / "fail-start", ""); }

  int Run() {
    SystemdServiceManager manager(SystemdServiceManager::Scope::kSystem, dir_ / "units",
                                  SystemdServiceManager::RealCommandRunner());
    return svc::RunOrInstall(manager, io_);
  }

  // The stand-in's calls other than the state queries.
  std::vector<std::string> Actions() const {
    std::vector<std::string> actions;
    std::istringstream lines(ReadFile(dir_ / "calls"));
    // rfind at position 0 is a prefix test, so every "show ..." line is dropped and the calls that
    // change something stay in order.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("show", 0) != 0) actions.push_back(line);
    return actions;
  }
  std::string UnitDir() const { return dir_ / "units"; }
  // Tests compare this with "" to mean that no unit file was written.
  std::string UnitFile() const { return ReadFile(UnitDir() + "/ORLUSSDServer.service"); }

  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool answerYes = false;
  std::string ownPath = kOwnPath;
  std::string installationProblem;

 private:
  TempDir dir_;
  std::string savedPath_;
  svc::ControllerIo io_;
};

// An unknown unit is written, reloaded, enabled and started without blocking, in that order, and
// nothing is said or asked.
TEST_F(ControllerTest, InstallsAndStartsAServiceThatIsNotThere) {
  SetState("not-found", "inactive");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Actions(), (std::vector<std::string>{"daemon-reload", "enable ORLUSSDServer.service",
                                                 "start --no-block ORLUSSDServer.service"}));
  const std::string unit = UnitFile();
  EXPECT_NE(unit.find(std::string("Description=") + svc::kServiceDescription), std::string::npos);
  EXPECT_NE(unit.find("ExecStart=\"/opt/KrypDisk/ORLU SSD/service/ORLUSSDServer\""),
            std::string::npos);
  EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(questions.empty());
}

// One row of the state table: the ActiveState reported, the answer given if asked, the expected
// systemctl actions, and whether kMsgAskStop must be the only question.
struct StateCase {
  const char* name;
  const char* activeState;
  bool answerYes;
  std::vector<std::string> actions;
  bool asks;
};
// Lets gtest print the row's name in failure messages instead of raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class ControllerStateTest : public ControllerTest,
                            public ::testing::WithParamInterface<StateCase> {};

TEST_P(ControllerStateTest, ActsOnTheServiceState) {
  const StateCase& c = GetParam();
  SetState("loaded", c.activeState);
  answerYes = c.answerYes;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Actions(), c.actions);
  EXPECT_EQ(questions,
            c.asks ? std::vector<std::string>{svc::kMsgAskStop} : std::vector<std::string>{});
  EXPECT_TRUE(messages.empty());
  // A loaded unit is never rewritten, so no unit file appears in the test's folder.
  EXPECT_EQ(UnitFile(), "");
}

// Stopped or failed units are started without a question, and a running one is left alone without
// one, even when the answer would be yes. A unit that is stopping or starting leads to the
// question: yes stops it, no leaves it.
INSTANTIATE_TEST_SUITE_P(
    States, ControllerStateTest,
    ::testing::Values(
        StateCase{"StoppedIsStarted",
                  "inactive",
                  false,
                  {"start --no-block ORLUSSDServer.service"},
                  false},
        StateCase{
            "FailedIsStarted", "failed", false, {"start --no-block ORLUSSDServer.service"}, false},
        StateCase{"RunningIsLeftAloneSilently", "active", true, {}, false},
        StateCase{"StoppingIsStoppedOnYes",
                  "deactivating",
                  true,
                  {"stop --no-block ORLUSSDServer.service"},
                  true},
        StateCase{"StartingIsLeftOnNo", "activating", false, {}, true}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// The unit was cut short by a crash while it was written: systemd loads it
// as masked (empty) or stopped, and the controller writes it whole again.
TEST_F(ControllerTest, UnitCutShortIsWrittenAgainBeforeTheStart) {
  // The expected full unit is built with the same scope, name, description and path the controller
  // uses, so the test checks whole-file equality.
  const std::string whole = SystemdServiceManager::UnitFileText(
      SystemdServiceManager::Scope::kSystem, install_layout::kServiceName,
      svc::kServiceDescription, kOwnPath);
  std::filesystem::create_directories(UnitDir());
  for (const char* load : {"masked", "bad-setting"}) {
    // "masked" gets an empty file and "bad-setting" gets the first 40 bytes. Each round then
    // expects the full text back, and each rewrite repeats the reload, enable and start sequence
    // seen in the actions below.
    WriteFile(UnitDir() + "/ORLUSSDServer.service", whole.substr(0, std::string(load) == "masked" ? 0 : 40));
    SetState(load, "inactive");
    EXPECT_EQ(Run(), 0) << load;
    EXPECT_EQ(UnitFile(), whole) << load;
  }
  EXPECT_EQ(Actions(), (std::vector<std::string>{
                           "daemon-reload", "enable ORLUSSDServer.service",
                           "start --no-block ORLUSSDServer.service", "daemon-reload",
                           "enable ORLUSSDServer.service", "start --no-block ORLUSSDServer.service"}));
  EXPECT_TRUE(messages.empty());
}

// When the start command fails, the controller says kMsgStartFailed once and returns 1.
TEST_F(ControllerTest, FailedStartIsSaidAndReported) {
  SetState("loaded", "inactive");
  FailStart();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(messages, std::vector<std::string>{svc::kMsgStartFailed});
}

TEST_F(ControllerTest, WithoutItsOwnPathNothingIsInstalled) {
  SetState("not-found", "inactive");
  ownPath.clear();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(messages, std::vector<std::string>{svc::kMsgNoOwnPath});
  EXPECT_TRUE(Actions().empty());
  EXPECT_EQ(UnitFile(), "");
}

// The problem text is passed on unchanged as the only message. Both an unknown and a loaded unit
// give exit 1 with no systemctl action and no unit file.
TEST_F(ControllerTest, InstallationOthersCouldChangeIsNeitherInstalledNorStarted) {
  installationProblem = "the installation /x is not safe";
  for (const char* load : {"not-found", "loaded"}) {
    messages.clear();
    SetState(load, "inactive");
    EXPECT_EQ(Run(), 1) << load;
    EXPECT_EQ(messages, std::vector<std::string>{installationProblem}) << load;
  }
  EXPECT_TRUE(Actions().empty());
  EXPECT_EQ(UnitFile(), "");
  // Stopping hands nothing to it.
  messages.clear();
  SetState("loaded", "deactivating");
  answerYes = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Actions(), std::vector<std::string>{"stop --no-block ORLUSSDServer.service"});
}

// The installation the service runs from, made in a private folder (needs
// root, as CI runs).
TEST(InstallationProblemTest, OnlyTheInstalledProgramOfARootOnlyInstallation) {
  // Making files owned by root and changing ownership both need root, so the test is skipped
  // otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "an installation of root's needs root";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string root = dir / "ORLU SSD";
  // The empty name creates the root folder first, because create_directory makes no parents.
  for (const char* folder : {"", "/app", "/service", "/lib"}) {
    std::filesystem::create_directory(root + folder);
    ::chmod((root + folder).c_str(), 0755);
  }
  const std::string program = install_layout::ServiceProgramIn(root);
  WriteFile(program, "x");
  WriteFile(install_layout::ClientProgramIn(root), "x");
  WriteFile(install_layout::BridgeLibraryIn(root), "x");
  ::chmod(program.c_str(), 0755);
  // An empty string means the installation has no problem.
  EXPECT_EQ(install_layout::InstallationProblem(root, program), "");

  // A program path outside the installation is refused, even though it lies in the same parent
  // folder.
  const std::string other = install_layout::InstallationProblem(root, dir / "ORLUSSDServer");
  EXPECT_NE(other.find("not the installed service program"), std::string::npos) << other;

  ::chmod((root + "/lib").c_str(), 0775);
  // The group write bit on lib is reported, and it is cleared again before the next check so that
  // only the ownership problem remains.
  const std::string writable = install_layout::InstallationProblem(root, program);
  EXPECT_NE(writable.find("/lib can be written by group"), std::string::npos) << writable;
  ::chmod((root + "/lib").c_str(), 0755);
  (void)!::chown(install_layout::ClientProgramIn(root).c_str(), 1000, 1000);
  const std::string owned = install_layout::InstallationProblem(root, program);
  EXPECT_NE(owned.find("ORLUSSD belongs to user 1000"), std::string::npos) << owned;
}

struct RoleCase {
  const char* name;
  const char* invocationId;
  const char* cgroup;
  bool service;
};
void PrintTo(const RoleCase& c, std::ostream* os) { *os << c.name; }

class RoleTest : public ::testing::TestWithParam<RoleCase> {};

// Only an invocation id that is set and not empty, together with a cgroup line whose path ends in
// exactly this unit name (case-sensitive), counts as a service start. Both the unified "0::" and
// the legacy "name=systemd" forms are accepted.
TEST_P(RoleTest, ServiceOnlyWhenSystemdStartedItsOwnUnit) {
  EXPECT_EQ(
      svc::IsStartedAsService(GetParam().invocationId, GetParam().cgroup, "ORLUSSDServer.service"),
      GetParam().service);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RoleTest,
    ::testing::Values(
        RoleCase{"UnitOnUnifiedHierarchy", "4f1c", "0::/system.slice/ORLUSSDServer.service\n",
                 true},
        RoleCase{"UnitOnLegacyHierarchy", "4f1c",
                 "12:cpu:/\n1:name=systemd:/system.slice/ORLUSSDServer.service\n", true},
        RoleCase{"AdministratorsShell", nullptr, "0::/user.slice/user-0.slice/session-3.scope\n",
                 false},
        RoleCase{"AnotherUnit", "4f1c", "0::/system.slice/cron.service\n", false},
        RoleCase{"UnitNameInOtherCase", "4f1c", "0::/system.slice/orlussdserver.service\n", false},
        RoleCase{"OwnCgroupWithoutInvocation", "", "0::/system.slice/ORLUSSDServer.service\n",
                 false}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Runs against the fake manager and collects only what RemoveOwnService says.
TEST(RemoveOwnServiceTest, StopsThenUnregistersAndSaysWhenRefused) {
  const std::string name = install_layout::kServiceName;
  std::vector<std::string> said;
  svc::ControllerIo io;
  io.say = [&said](const std::string& m) { said.push_back(m); };

  platform::FakeServiceManager manager;
  // Removing a service that was never installed succeeds and records no call, since Calls begins
  // with the install.
  EXPECT_TRUE(svc::RemoveOwnService(manager, io));  // never installed
  ASSERT_TRUE(manager.Install(name, "d", kOwnPath));
  ASSERT_TRUE(manager.Start(name));
  manager.FailNext("remove");
  // FailNext makes only the next "remove" fail. The call returns false with one message, and the
  // retry that follows succeeds.
  EXPECT_FALSE(svc::RemoveOwnService(manager, io));
  EXPECT_EQ(said, std::vector<std::string>{svc::kMsgRemoveFailed});
  EXPECT_TRUE(svc::RemoveOwnService(manager, io));
  EXPECT_EQ(manager.Query(name), platform::ServiceState::kNotInstalled);
  // A running service is asked to stop before it is unregistered; a stopped
  // one is not asked again.
  EXPECT_EQ(manager.Calls(), (std::vector<std::string>{"install " + name, "start " + name,
                                                       "stop " + name, "remove " + name,
                                                       "remove " + name}));
}

}  // namespace
