/*
 * Runs the real client binary as a child with an environment that points its UI dump and trace
 * into a fresh temporary folder, then polls those files. WaitForControl reparses the JSON dump
 * until a named control passes a check, TraceHas looks for a whole trace line, and ClickOn turns a
 * control's rect into an xdotool click. SetUp has to run before StartClient, because dir_ names
 * the folder every path is built from; TearDown stops the child and deletes that folder.
 */
#include "client/shell/tests/client_program_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "toolkit/tests/x_server.h"

// The test's own environment, copied into the client's before the overrides are added.
extern char** environ;

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using drivesim::testing::DriveSim;

// The control of that name in a tree dump, or null.
const Json::Value* FindControl(const Json::Value& node, const std::string& name) {
  // Depth-first in pre-order, so the first control of that name wins; a node without "name" reads
  // as an empty string.
  if (node["name"].asString() == name) return &node;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = FindControl(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

// A file that does not exist yet yields an empty string, which the callers treat as not ready and
// retry.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ClientProgramTest::SetUp() {
  char pattern[] = "/tmp/orlu-e2e-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's name.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
}

void ClientProgramTest::TearDown() {
  // client_ stays -1 when the test never started the client, so nothing is signalled.
  if (client_ > 0) {
    ::kill(client_, SIGTERM);
    int status = 0;
    // About five seconds (500 polls of 10 ms) to end after SIGTERM, then SIGKILL and a blocking
    // wait so that no zombie remains.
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

void ClientProgramTest::StartClient(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  env.push_back("ORLUSSD_BACKEND=sdl");
  env.push_back("ORLUSSD_LANG=English.ini");
  env.push_back("ORLUSSD_UI_DUMP=" + dump());
  env.push_back("ORLUSSD_TRACE=" + dir_ + "/trace.txt");
  env.push_back("XDG_RUNTIME_DIR=" + dir_);
  std::vector<char*> envp;
  // The pointers lead into env's strings, which must stay unchanged until posix_spawn has
  // returned.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = ORLU_CLIENT_PATH;
  char* argv[] = {program.data(), nullptr};
  // On success client_ holds the child's pid, which TearDown uses.
  ASSERT_EQ(::posix_spawn(&client_, argv[0], nullptr, nullptr, argv, envp.data()), 0);
}

std::optional<Json::Value> ClientProgramTest::WaitForControl(const std::string& name,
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
  // Empty when WaitUntil gave up before the control appeared or became ready.
  return found;
}

bool ClientProgramTest::TraceHas(const std::string& line) {
  return DriveSim::WaitUntil([&] {
    std::istringstream in(ReadAll(dir_ + "/trace.txt"));
    for (std::string l; std::getline(in, l);) {
      if (l == line) return true;
    }
    return false;
  });
}

void ClientProgramTest::XDoTool(const std::string& display, std::vector<std::string> args) {
  args.insert(args.begin(), ORLU_XDOTOOL_PATH);
  const toolkit::testing::ProgramResult result =
      toolkit::testing::RunProgram(args, {"DISPLAY=" + display});
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

void ClientProgramTest::ClickOn(const std::string& display, const std::string& name) {
  const auto control =
      WaitForControl(name, [](const Json::Value& c) { return c["visible"].asBool(); });
  ASSERT_TRUE(control.has_value()) << name << "\n" << ReadAll(dump());
  const Json::Value& rect = (*control)["rect"];
  // Reads rect as left, top, right, bottom: [10, 20, 110, 60] gives the point (60, 40).
  const int x = (rect[0].asInt() + rect[2].asInt()) / 2;
  const int y = (rect[1].asInt() + rect[3].asInt()) / 2;
  // --sync makes xdotool wait until the pointer has arrived, so the click lands on the control.
  XDoTool(display, {"mousemove", "--sync", std::to_string(x), std::to_string(y)});
  XDoTool(display, {"click", "1"});
}

}  // namespace shell::testing
