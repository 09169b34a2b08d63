// The client program on an X server of its own, against an unlocked
// emulated drive with a fingerprint sensor: the user opens the fingerprint
// list through the password check, starts an enrolment and touches the
// sensor five times (scripted from drivesim); the new finger's row shows.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/testing/drivesim_fixture.h"
#include "toolkit/tests/x_server.h"

extern char** environ;

namespace fingerprint::testing {
namespace {

namespace fs = std::filesystem;
using drivesim::testing::DriveSim;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The control of that name in a tree dump, or null.
const Json::Value* FindControl(const Json::Value& node, const std::string& name) {
  if (node["name"].asString() == name) return &node;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = FindControl(child, name)) return found;
  }
  return nullptr;
}

class EnrolEndToEndTest : public drivesim::testing::DriveSimTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlu-fp-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (client_ > 0) {
      ::kill(client_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 500 && ::waitpid(client_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (::waitpid(client_, &status, WNOHANG) == 0) {
        ::kill(client_, SIGKILL);
        ::waitpid(client_, &status, 0);
      }
    }
    fs::remove_all(dir_);
  }

  void StartClient(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    env.push_back("ORLUSSD_BACKEND=sdl");
    env.push_back("ORLUSSD_LANG=English.ini");
    env.push_back("ORLUSSD_UI_DUMP=" + dump());
    env.push_back("ORLUSSD_TRACE=" + dir_ + "/trace.txt");
    env.push_back("XDG_RUNTIME_DIR=" + dir_);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ORLU_CLIENT_PATH;
    char* argv[] = {program.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&client_, argv[0], nullptr, nullptr, argv, envp.data()), 0);
  }

  std::string dump() const { return dir_ + "/tree.json"; }

  // The dump's control of that name once `ready` holds for it.
  std::optional<Json::Value> WaitForControl(const std::string& name,
                                            bool (*ready)(const Json::Value&)) {
    std::optional<Json::Value> found;
    DriveSim::WaitUntil([&] {
      Json::Value tree;
      std::istringstream in(ReadAll(dump()));
      Json::CharReaderBuilder reader;
      std::string errors;
      // Not written yet: the window is still coming up.
      if (!Json::parseFromStream(reader, in, &tree, &errors)) return false;
      for (const Json::Value& root : tree["controls"]) {
        if (const Json::Value* control = FindControl(root, name); control && ready(*control)) {
          found = *control;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  bool TraceHas(const std::string& line) {
    return DriveSim::WaitUntil([&] {
      std::istringstream in(ReadAll(dir_ + "/trace.txt"));
      for (std::string l; std::getline(in, l);) {
        if (l == line) return true;
      }
      return false;
    });
  }

  void XDoTool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), ORLU_XDOTOOL_PATH);
    const toolkit::testing::ProgramResult result =
        toolkit::testing::RunProgram(args, {"DISPLAY=" + display});
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }

  // Clicks the middle of a control once the window shows it.
  void ClickOn(const std::string& display, const std::string& name) {
    const auto control =
        WaitForControl(name, [](const Json::Value& c) { return c["visible"].asBool(); });
    ASSERT_TRUE(control.has_value()) << name << "\n" << ReadAll(dump());
    const Json::Value& rect = (*control)["rect"];
    const int x = (rect[0].asInt() + rect[2].asInt()) / 2;
    const int y = (rect[1].asInt() + rect[3].asInt()) / 2;
    XDoTool(display, {"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    XDoTool(display, {"click", "1"});
  }

  void Finger(const std::string& action) {
    ASSERT_EQ(sim().Run("finger " + action).exit_code, 0) << action;
  }

  std::string dir_;
  pid_t client_ = -1;
};

TEST_F(EnrolEndToEndTest, TheUserEnrolsAFingerFromTheWindowAndSeesItsRow) {
  toolkit::testing::XServer server;
  ASSERT_FALSE(server.Display().empty()) << server.Error();
  const std::string display = server.Display();
  const int id = sim().Attach("--password abcd1234 --unlocked --letter E");
  StartClient(display);

  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "Btn_Encrypt"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "btn_manage_fp"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "Check_edit"));
  XDoTool(display, {"type", "--delay", "30", "abcd1234"});
  XDoTool(display, {"key", "Return"});
  ASSERT_TRUE(TraceHas("page 3"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "btn_AddFP"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "btn_startAddFP"));
  ASSERT_TRUE(TraceHas("page 15"));

  for (int capture = 1; capture <= 5; ++capture) {
    Finger("down");
    const std::string reply = capture < 5 ? "3 " + std::to_string(capture) : "5 0";
    ASSERT_TRUE(TraceHas("message WM_FP_ENROL_EVENT " + reply)) << capture;
    Finger("up");
    if (capture < 5) {
      ASSERT_TRUE(TraceHas("message WM_FP_ENROL_EVENT 1 " + std::to_string(capture)));
    }
  }
  ASSERT_TRUE(TraceHas("message WM_FP_ENROL_EVENT 16 0"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "btn_AddFpPass_done"));
  ASSERT_TRUE(TraceHas("page 3"));
  EXPECT_EQ(sim().Drive(id)["fingerprints"].size(), 1u);

  // The rows are built after the list page is selected; the window's dump
  // shows them from the next selection of the page on.
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "btn_AddFP"));
  ASSERT_NO_FATAL_FAILURE(ClickOn(display, "btn_AddFpback"));
  const auto row = WaitForControl("fp_name", [](const Json::Value& c) {
    return c["visible"].asBool() && c["text"].asString() == "Fingerprint1";
  });
  EXPECT_TRUE(row.has_value()) << ReadAll(dump());
}

}  // namespace
}  // namespace fingerprint::testing
