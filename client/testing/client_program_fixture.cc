/*
 * Runs the real client and watch service as child processes on the test's own X server, each test
 * with a private temporary folder that holds the dump, trace, logs, language copies, runtime
 * folder and home. Tests learn what is shown by polling: ReadDump parses the JSON control tree the
 * client rewrites, FindControl walks it by name, and DriveSim::WaitUntil retries the check until
 * it holds. A dump that does not parse yet counts as not ready. Input goes only through xdotool on
 * that display, aimed at the centre of a control's rect. SetUp must run before StartClient or
 * StartService; TearDown prints the logs on failure, ends every client and service, and then
 * removes the folder.
 */
#include "client/testing/client_program_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/home_folders.h"

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using drivesim::testing::DriveSim;

// The control of that name in a tree dump, or null.
const Json::Value* FindControl(const Json::Value& node, const std::string& name) {
  // Searches depth first, the node before its children, so the first match in document order wins;
  // a missing "children" member reads as null and the loop runs no times.
  if (node["name"].asString() == name) return &node;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = FindControl(child, name)) return found;
  }
  return nullptr;
}

std::optional<Json::Value> ReadDump(const std::string& path) {
  Json::Value tree;
  // A missing file reads as "" and a half-written one fails to parse; both give nullopt, so
  // callers simply retry.
  std::istringstream in(ReadAll(path));
  Json::CharReaderBuilder reader;
  std::string errors;
  // Not written yet: the window is still coming up.
  if (!Json::parseFromStream(reader, in, &tree, &errors)) return std::nullopt;
  return tree;
}

// Ends a child: SIGTERM, then SIGKILL when it does not go within five seconds.
void Reap(pid_t& pid) {
  // A pid of -1 (never spawned, spawn failed, or already reaped) makes this a no-op.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  // 500 tries of 10 ms make the five seconds; the loop also ends early once waitpid reaps the
  // child or fails.
  for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child already reaped in the loop makes this waitpid fail rather than return 0, so SIGKILL
  // goes only to one still running.
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  // Reset so that a second Reap of the same member does nothing.
  pid = -1;
}

// False once the process is gone, or a zombie that no longer holds or
// writes anything.
bool IsRunning(pid_t pid) {
  // Signal 0 only tests that the pid exists, and a zombie still passes, hence the state check
  // below.
  if (::kill(pid, 0) != 0) return false;
  // A process that vanished between the two checks leaves this empty, so the result is false.
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  // The command name in parentheses may itself hold ')' or spaces, so the last ')' is used; in
  // "123 (orlu) Z 1 ...", ')' is at 9 and the state letter 'Z' at 11.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace

// An unreadable or missing path gives "".
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ClientProgramTest::SetUp() {
  ASSERT_FALSE(display().empty()) << server_.Error();
  // mkdtemp rewrites the Xs in place, so `pattern` then holds the created folder's path.
  char pattern[] = "/tmp/orlu-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  // A language folder of the test's own: the display mode is saved beside
  // the language files, and no test may leave its mode to another.
  const fs::path installed = fs::path(ORLU_CLIENT_PATH).parent_path() / "language";
  fs::create_directories(languageDir());
  // Every .ini is copied except ModeConfig.ini, so each client starts with no saved display mode.
  for (const auto& entry : fs::directory_iterator(installed)) {
    if (entry.path().extension() == ".ini" && entry.path().filename() != "ModeConfig.ini")
      fs::copy_file(entry.path(), fs::path(languageDir()) / entry.path().filename());
  }
}

void ClientProgramTest::TearDown() {
  // Logs are printed before any process is ended or the folder removed, while they still exist.
  if (HasFailure()) {
    std::cerr << "--- client output\n"
              << ClientOutput() << "--- trace\n"
              << ReadAll(trace()) << "--- service output\n"
              << ReadAll(dir_ + "/service.log");
  }
  Reap(service_);
  Reap(client_);
  // A client the service started is no child of ours. It saves its mode
  // into the test's folder as it ends: the folder goes once it has ended.
  if (pid_t started = LockHolder(); started > 0) {
    ::kill(started, SIGTERM);
    // This process cannot be waited for as a child, so IsRunning is polled instead, and a zombie
    // counts as ended.
    if (!DriveSim::WaitUntil([&] { return !IsRunning(started); }, std::chrono::seconds(5))) {
      ::kill(started, SIGKILL);
      DriveSim::WaitUntil([&] { return !IsRunning(started); }, std::chrono::seconds(5));
    }
  }
  // Removed last, after every process that could still write into it has ended.
  fs::remove_all(dir_);
}

pid_t ClientProgramTest::Spawn(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& extra, const std::string& log) {
  std::vector<std::string> changes = {
      "DISPLAY=" + display(),      "ORLUSSD_BACKEND=sdl",
      "ORLUSSD_LANG=English.ini",  "ORLUSSD_LANGUAGE_DIR=" + languageDir(),
      "ORLUSSD_UI_DUMP=" + dump(), "ORLUSSD_TRACE=" + trace(),
      "XDG_RUNTIME_DIR=" + dir_};
  const std::vector<std::string> home = platform::testing::OwnHomeEnvironment(dir_);
  changes.insert(changes.end(), home.begin(), home.end());
  // The test's own entries come after the fixture's and the home variables.
  changes.insert(changes.end(), extra.begin(), extra.end());
  std::vector<std::string> env = toolkit::testing::ChangedEnvironment(changes);
  // envp and argv point into `env` and `argvText`, which must live until posix_spawn returns; both
  // arrays end with a null pointer.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output goes to the log in append mode, so a second start in one test keeps the first
  // run's output; dup2 sends standard error to the same file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so `program` must be a path.
  const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(error, 0) << program;
  // -1 on failure, so Reap and the waits treat the child as absent.
  return error == 0 ? pid : -1;
}

void ClientProgramTest::StartClient(const std::vector<std::string>& env) {
  ::unlink(dump().c_str());
  client_ = Spawn(ORLU_CLIENT_PATH, {}, env, dir_ + "/client.log");
}

void ClientProgramTest::StartService(const std::vector<std::string>& env) {
  service_ = Spawn(ORLU_SERVICE_PATH, {"--foreground"}, env, dir_ + "/service.log");
}

std::optional<Json::Value> ClientProgramTest::WaitForControl(const std::string& name,
                                                             bool (*ready)(const Json::Value&)) {
  std::optional<Json::Value> found;
  // Each try re-reads and re-parses the whole dump. The top windows are searched in order, and the
  // first named control whose `ready` holds is copied out, since the pointer dies with `tree`.
  DriveSim::WaitUntil([&] {
    const std::optional<Json::Value> tree = ReadDump(dump());
    if (!tree) return false;
    for (const Json::Value& root : (*tree)["controls"]) {
      if (const Json::Value* control = FindControl(root, name); control && ready(*control)) {
        found = *control;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool ClientProgramTest::WaitForVisible(const std::string& name) {
  return WaitForControl(name, [](const Json::Value& c) { return c["visible"].asBool(); })
      .has_value();
}

bool ClientProgramTest::WaitForText(const std::string& name, const std::string& text) {
  return DriveSim::WaitUntil([&] {
    const std::optional<Json::Value> tree = ReadDump(dump());
    if (!tree) return false;
    for (const Json::Value& root : (*tree)["controls"]) {
      const Json::Value* control = FindControl(root, name);
      if (control && (*control)["visible"].asBool() &&
          (*control)["text"].asString().find(text) != std::string::npos)
        return true;
    }
    return false;
  });
}

int ClientProgramTest::ShownPage() {
  const std::optional<Json::Value> tree = ReadDump(dump());
  // A pop-up on top changes the dump's window name, so ShownPage gives -1 then; this is why
  // WaitForPage also requires that no pop-up is shown.
  if (!tree || (*tree)["window"].asString() != "ORLUSSD") return -1;
  for (const Json::Value& root : (*tree)["controls"]) {
    if (const Json::Value* tab = FindControl(root, "TabMain")) return (*tab)["current"].asInt();
  }
  return -1;
}

bool ClientProgramTest::WaitForPage(int page) {
  return DriveSim::WaitUntil([&] { return ShownPage() == page; });
}

bool ClientProgramTest::WaitForPopup(const std::string& text) {
  return DriveSim::WaitUntil([&] {
    const std::optional<Json::Value> tree = ReadDump(dump());
    if (!tree || (*tree)["window"].asString() != "PopMsgDailog") return false;
    // Only the pop-up's first root is searched, in both its message label and its title label.
    const Json::Value& top = (*tree)["controls"][0];
    for (const char* name : {"popdlg_msg", "popdlg_tilte"}) {
      const Json::Value* label = FindControl(top, name);
      if (label && (*label)["text"].asString().find(text) != std::string::npos) return true;
    }
    return false;
  });
}

bool ClientProgramTest::TraceHas(const std::string& line) {
  // Whole-line equality, so a line that merely contains `line` does not count.
  return DriveSim::WaitUntil([&] { return TraceCount(line) > 0; });
}

bool ClientProgramTest::WaitForLoginFailures(int count) {
  // The trace line comes as the reply starts. The error line under the edit
  // moves the edit when it first shows; the dump that shows it was written
  // after the reply, and from then on the layout stays where it is (input
  // that follows is taken only after the reply anyway).
  return DriveSim::WaitUntil([&] { return TraceCount("message WM_LOGIN_FAILED 0 0") >= count; }) &&
         WaitForVisible("login_tip1");
}

int ClientProgramTest::TraceCount(const std::string& line) {
  std::istringstream in(ReadAll(trace()));
  int count = 0;
  for (std::string l; std::getline(in, l);) count += l == line ? 1 : 0;
  return count;
}

void ClientProgramTest::XDoTool(std::vector<std::string> args) {
  args.insert(args.begin(), ORLU_XDOTOOL_PATH);
  const toolkit::testing::ProgramResult result =
      toolkit::testing::RunProgram(args, {"DISPLAY=" + display()});
  // A failed ASSERT returns only from XDoTool; the calling test goes on.
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

void ClientProgramTest::ClickOn(const std::string& name) {
  const auto control =
      WaitForControl(name, [](const Json::Value& c) { return c["visible"].asBool(); });
  ASSERT_TRUE(control.has_value()) << name << "\n" << ReadAll(dump());
  const Json::Value& rect = (*control)["rect"];
  // rect is [left, top, right, bottom]; [100, 40, 200, 80] gives the point (150, 60).
  const int x = (rect[0].asInt() + rect[2].asInt()) / 2;
  const int y = (rect[1].asInt() + rect[3].asInt()) / 2;
  // One connection: the server takes the move before the click. (--sync
  // would wait for a motion that never comes when the pointer is there already.)
  XDoTool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// 30 ms between keystrokes.
void ClientProgramTest::Type(const std::string& text) { XDoTool({"type", "--delay", "30", text}); }

void ClientProgramTest::Key(const std::string& keys) { XDoTool({"key", keys}); }

// Enter goes to whichever control has the focus after the click.
void ClientProgramTest::TypeAndPressEnter(const std::string& edit, const std::string& text) {
  ClickOn(edit);
  Type(text);
  Key("Return");
}

namespace {
const Json::Value* FindFocused(const Json::Value& node) {
  if (node["focused"].asBool()) return &node;
  for (const Json::Value& child : node["children"]) {
    if (const Json::Value* found = FindFocused(child)) return found;
  }
  return nullptr;
}
}  // namespace

int ClientProgramTest::Brightness() {
  // The close button serves only as an anchor, so visibility is not required; the strip is 60 by 4
  // pixels, starting 120 px left of its right edge and 20 px below its bottom.
  const auto caption = WaitForControl("closebtn", [](const Json::Value&) { return true; });
  if (!caption) return -1;
  const int x = (*caption)["rect"][2].asInt() - 120;
  const int y = (*caption)["rect"][3].asInt() + 20;
  toolkit::testing::ServerView view(display());
  if (!view.connected()) return -1;
  const toolkit::testing::Image strip = view.CaptureScreen({x, y, x + 60, y + 4});
  if (strip.pixels.empty()) return -1;
  long sum = 0;
  for (std::uint32_t p : strip.pixels)
    sum += ((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF);
  return static_cast<int>(sum / (10 * static_cast<long>(strip.pixels.size())));
}

std::string ClientProgramTest::FocusedControl() {
  const std::optional<Json::Value> tree = ReadDump(dump());
  // Only the first root, the top window, is searched.
  if (!tree || (*tree)["controls"].empty()) return "";
  const Json::Value* focused = FindFocused((*tree)["controls"][0]);
  return focused ? (*focused)["name"].asString() : "";
}

bool ClientProgramTest::TabTo(const std::string& name, bool backwards, int limit) {
  // Focus is checked before each press, so up to `limit` presses are made and then one final
  // check.
  for (int i = 0; i < limit; ++i) {
    const std::string before = FocusedControl();
    if (before == name) return true;
    Key(backwards ? "shift+Tab" : "Tab");
    // The dump follows each drawn change: wait for the focus to leave `before`.
    DriveSim::WaitUntil([&] { return FocusedControl() != before; },
                        std::chrono::milliseconds(2000));
  }
  return FocusedControl() == name;
}

void ClientProgramTest::AnswerPopup(bool confirm) {
  ASSERT_TRUE(DriveSim::WaitUntil([&] {
    const std::optional<Json::Value> tree = ReadDump(dump());
    return tree && (*tree)["window"].asString() == "PopMsgDailog";
  })) << ReadAll(dump());
  // Read again after the wait, so the buttons checked belong to a dump that shows the pop-up.
  const std::optional<Json::Value> tree = ReadDump(dump());
  const auto shown = [&](const char* name) {
    const Json::Value* button = tree ? FindControl((*tree)["controls"][0], name) : nullptr;
    return button && (*button)["visible"].asBool();
  };
  if (!confirm) {
    // A pop-up with one button is cancelled as a person would: Escape.
    if (shown("btn_pop_canel")) {
      ClickOn("btn_pop_canel");
    } else {
      Key("Escape");
    }
    return;
  }
  // One confirm button, or confirm beside cancel: whichever the pop-up shows.
  ClickOn(shown("btn_pop_ok1") ? "btn_pop_ok1" : "btn_pop_ok");
}

std::optional<int> ClientProgramTest::WaitForExit(std::chrono::seconds limit) {
  int status = 0;
  const bool ended =
      DriveSim::WaitUntil([&] { return ::waitpid(client_, &status, WNOHANG) == client_; },
                          std::chrono::duration_cast<std::chrono::milliseconds>(limit));
  if (!ended) return std::nullopt;
  client_ = -1;
  // A raw wait status; client_ is reset so TearDown does not reap it again.
  return status;
}

void ClientProgramTest::Signal(int signal) { ::kill(client_, signal); }

pid_t ClientProgramTest::LockHolder() const {
  const std::string text = ReadAll(dir_ + "/ORLUSSD.lock");
  // A missing or empty lock file gives 0; pid > 1 rejects that and 1, and a stale pid of an ended
  // process gives -1.
  const pid_t pid = static_cast<pid_t>(std::atol(text.c_str()));
  return pid > 1 && IsRunning(pid) ? pid : -1;
}

void ClientProgramTest::ExpectCleanExit(std::optional<int> status) {
  ASSERT_TRUE(status.has_value()) << "the client did not end";
  EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                  << ClientOutput();
  // The exit code means something only after a normal exit, so it is checked only then.
  if (WIFEXITED(*status)) {
    EXPECT_EQ(WEXITSTATUS(*status), 0) << ClientOutput();
  }
}

}  // namespace shell::testing
