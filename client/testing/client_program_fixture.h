// The client program itself on an X server of its own, against the emulated
// drives: a test starts it, drives it only through the X server (xdotool:
// the mouse and the keyboard, as a person would) and checks what a person
// would see: the window's control tree (ORLUSSD_UI_DUMP, written after every
// drawn change), its trace, and the emulated drive's state.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "client/shell/main_window.h"
#include "emulator/testing/drivesim_fixture.h"
#include "toolkit/testing/x_server.h"

namespace shell::testing {

std::string ReadAll(const std::string& path);

class ClientProgramTest : public drivesim::testing::DriveSimTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& display() const { return server_.Display(); }

  // Starts the client on this test's display, in English, with its dump,
  // trace, language folder, runtime folder and home (HOME and the XDG
  // folders) in this test's folder. `env` adds or changes variables
  // ("NAME=value"; a bare "NAME" removes one).
  void StartClient(const std::vector<std::string>& env = {});
  // Starts the watch service in the foreground, launching this build's
  // client; its environment is the client's.
  void StartService(const std::vector<std::string>& env = {});

  std::string dump() const { return dir_ + "/tree.json"; }
  std::string trace() const { return dir_ + "/trace.txt"; }
  std::string languageDir() const { return dir_ + "/language"; }

  // The dump's control of that name (the top window's first) once `ready`
  // holds for it.
  std::optional<Json::Value> WaitForControl(const std::string& name,
                                            bool (*ready)(const Json::Value&));
  bool WaitForVisible(const std::string& name);
  bool WaitForText(const std::string& name, const std::string& text);
  // True once the main window shows that page and no pop-up is over it.
  bool WaitForPage(int page);
  // True once a pop-up with that text shows (its message or its title).
  bool WaitForPopup(const std::string& text);
  // The page the main window shows now in the dump, or -1.
  int ShownPage();
  // True once the trace holds that whole line.
  bool TraceHas(const std::string& line);
  int TraceCount(const std::string& line);
  // True once the window has taken that many refused logins of the unlock
  // page and shows its error line (input from now on follows the refusal).
  bool WaitForLoginFailures(int count);

  // Clicks the middle of a control once the window shows it.
  void ClickOn(const std::string& name);
  void Type(const std::string& text);
  void Key(const std::string& keys);
  // Clicks into the edit, types and presses Enter (a password, say).
  void TypeAndPressEnter(const std::string& edit, const std::string& text);
  // How bright the window's own background is, as the screen shows it (0
  // black to 255 white), from a strip below the title bar; -1 when unknown.
  int Brightness();
  // The name of the control with the keyboard focus in the top window, or "".
  std::string FocusedControl();
  // Presses Tab (Shift+Tab when `backwards`) until `name` has the focus, each
  // press once the window has taken the one before; false after `limit` presses.
  bool TabTo(const std::string& name, bool backwards = false, int limit = 40);
  // Confirms (or cancels) the pop-up on top.
  void AnswerPopup(bool confirm);
  void XDoTool(std::vector<std::string> args);

  // The client's wait status once it has ended, or nothing after `limit`.
  std::optional<int> WaitForExit(std::chrono::seconds limit = std::chrono::seconds(20));
  void Signal(int signal);
  // The client that holds this test's single-instance lock (one the service
  // started, say), or -1 when none runs.
  pid_t LockHolder() const;
  // Checks that the client ended by itself with exit code 0.
  void ExpectCleanExit(std::optional<int> status);
  std::string ClientOutput() const { return ReadAll(dir_ + "/client.log"); }

  std::string dir_;
  pid_t client_ = -1;
  pid_t service_ = -1;

 private:
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const std::string& log);
  toolkit::testing::XServer server_;
};

}  // namespace shell::testing
