/*
 * Gives each test its own emulator folder and daemon. The constructor saves and overrides
 * DRIVESIM_DIR and ORLU_LETTER_MAP, starts the daemon as a child and waits until it answers a
 * ping. The destructor stops it, reports a failed stop or a sanitizer report in its log, removes
 * the folder and restores the environment. Helpers run the drivesim command line, read its JSON
 * status and poll conditions.
 */
#include "emulator/testing/drivesim_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "emulator/protocol/daemon_client.h"
#include "emulator/protocol/json_line.h"
#include "platform/utf8_path.h"

namespace drivesim::testing {

namespace {

// Splits on unquoted spaces; double quotes group text and are dropped, and pending keeps an empty
// quoted argument. For example, a "b c" "" gives a, b c and an empty string.
std::vector<std::string> SplitArgs(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false;
  bool pending = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      pending = true;
    } else if (c == ' ' && !quoted) {
      if (pending) args.push_back(current);
      current.clear();
      pending = false;
    } else {
      current.push_back(c);
      pending = true;
    }
  }
  if (pending) args.push_back(current);
  return args;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(platform::PathFromUtf8(path));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sanitizers' reports start with "ERROR: AddressSanitizer",
// "WARNING: ThreadSanitizer" and the like; undefined behaviour with
// "runtime error:".
bool HasSanitizerReport(const std::string& log) {
  return log.find("Sanitizer") != std::string::npos ||
         log.find("runtime error:") != std::string::npos;
}

}  // namespace

std::string DriveSim::DrivesimPath() { return ProgramPath(DRIVESIM_BIN_DIR, "drivesim"); }
std::string DriveSim::LibraryPath() { return LibraryFilePath(DRIVESIM_BIN_DIR, "JMUsbDll"); }

DriveSim::DriveSim(Letters letters) {
  dir_ = MakePrivateTempDir("drivesim-test-");
  if (dir_.empty()) ADD_FAILURE() << "cannot create a private emulator folder";
  // Recorded whether set or not, so the destructor can restore the old value or leave the variable
  // unset.
  if (const char* old = std::getenv("DRIVESIM_DIR")) {
    had_dir_env_ = true;
    saved_dir_env_ = old;
  }
  if (const char* old = std::getenv("ORLU_LETTER_MAP")) {
    had_map_env_ = true;
    saved_map_env_ = old;
  }
  SetEnvironment("DRIVESIM_DIR", dir_);
  if (letters == Letters::kPrivateMap) {
    SetEnvironment("ORLU_LETTER_MAP", letter_map_dir());
  } else {
    SetEnvironment("ORLU_LETTER_MAP", std::nullopt);
  }
  std::filesystem::create_directories(platform::PathFromUtf8(letter_map_dir()));
  StartDaemon();
}

// The fixture runs the daemon as its own child, so it can wait for it to end
// before removing the folder (and no exited daemon is left unreaped).
void DriveSim::StartDaemon() {
  const std::string program = DrivesimPath();
  const std::string log = dir_ + "/daemon.log";
  daemon_ = BackgroundProcess::Start(program, {"daemon"}, log);
  if (!daemon_) {
    ADD_FAILURE() << "cannot run " << program;
    return;
  }
  // Sends pings with a one-second time-out each until one is answered or WaitUntil's limit runs
  // out.
  const bool answers = WaitUntil([] {
    Json::Value ping;
    ping["cmd"] = "ping";
    return AskDaemon(ping, 1000).has_value();
  });
  EXPECT_TRUE(answers) << "the emulator daemon did not start; see " << log;
}

DriveSim::~DriveSim() {
  // Stopping first lets the daemon finish writing its log before it is read.
  std::string trouble = StopDaemon();
  const std::string log_path = dir_ + "/daemon.log";
  const std::string log = ReadWholeFile(log_path);
  // The log is checked only when stopping went well, so one message names one fault.
  if (trouble.empty() && HasSanitizerReport(log)) trouble = "reported a fault";
  if (!trouble.empty()) {
    ADD_FAILURE() << "the emulator daemon " << trouble << "; " << log_path << ":\n" << log;
  }
  std::error_code ec;
  std::filesystem::remove_all(platform::PathFromUtf8(dir_), ec);
  SetEnvironment("DRIVESIM_DIR", had_dir_env_ ? std::optional(saved_dir_env_) : std::nullopt);
  SetEnvironment("ORLU_LETTER_MAP", had_map_env_ ? std::optional(saved_map_env_) : std::nullopt);
}

std::string DriveSim::StopDaemon() {
  const bool stopped = Run("stop").exit_code == 0;
  if (!daemon_) return {};
  // Our daemon may already be gone (a test stopped it, and the command line
  // may have started another, which the stop above ended); its status waits
  // for us all the same. A daemon that still runs (one that no longer
  // answers, or that serves a folder the test pointed elsewhere) must not
  // hold up the teardown, and is a fault.
  const std::unique_ptr<BackgroundProcess> daemon = std::move(daemon_);
  std::string fault;
  // Kills on a failed stop, or when WaitFor does not see the end within ten seconds; otherwise the
  // fault text from WaitFor is returned.
  if (!stopped || !daemon->WaitFor(std::chrono::seconds(10), &fault)) {
    daemon->Kill();
    return "did not end after drivesim stop and was killed";
  }
  return fault;
}

bool DriveSim::KillDaemon() {
  if (!daemon_) return false;
  daemon_->Kill();
  daemon_.reset();
  return true;
}

CommandResult DriveSim::Run(const std::string& args) const { return Run(SplitArgs(args)); }

CommandResult DriveSim::Run(const std::vector<std::string>& args) const {
  return RunCapturing(DrivesimPath(), args);
}

Json::Value DriveSim::StatusJson() const {
  const CommandResult result = Run("status --json");
  if (result.exit_code != 0) return Json::Value();
  // Gives an empty Json::Value on a failed command or unparsable output, so lookups in it give
  // nulls.
  return ParseJson(result.out).value_or(Json::Value());
}

Json::Value DriveSim::Drive(int id) const {
  const Json::Value status = StatusJson();
  for (const auto& drive : status["drives"]) {
    if (drive["id"].asInt() == id) return drive;
  }
  return Json::Value();
}

int DriveSim::Attach(const std::string& options) const {
  const CommandResult result = Run("attach " + options);
  if (result.exit_code != 0) {
    ADD_FAILURE() << "drivesim attach " << options << ": " << result.err;
    return -1;
  }
  // The attach command prints the new drive's id; atoi gives 0 for output that does not start with
  // a number.
  return std::atoi(result.out.c_str());
}

int DriveSim::DaemonPid() const {
  std::ifstream in(platform::PathFromUtf8(dir_ + "/daemon.pid"));
  int pid = -1;
  in >> pid;
  // Gives -1 when the file is missing or does not start with a number.
  return in ? pid : -1;
}

bool DriveSim::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The condition is checked before any sleep, so one that is already true returns at once;
    // after that it is polled every 5 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool DriveSim::ReplugUntil(int id, const std::function<bool()>& seen) const {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Each of up to 20 rounds waits half a second for seen, then detaches and reattaches the
    // drive; a failing command ends early with false.
    if (WaitUntil(seen, std::chrono::milliseconds(500))) return true;
    if (Run({"detach", std::to_string(id)}).exit_code != 0) return false;
    if (Run({"attach", std::to_string(id)}).exit_code != 0) return false;
  }
  return false;
}

}  // namespace drivesim::testing
