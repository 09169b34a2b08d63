// The client program itself on an X server of its own, against the emulated
// drives: a test starts it, waits for controls in the window's tree dump and
// its trace, and drives it with xdotool like a user.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "emulator/testing/drivesim_fixture.h"

namespace shell::testing {

std::string ReadAll(const std::string& path);

class ClientProgramTest : public drivesim::testing::DriveSimTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the client on that display, in English, with its dump and trace
  // in this test's folder.
  void StartClient(const std::string& display);

  std::string dump() const { return dir_ + "/tree.json"; }

  // The dump's control of that name once `ready` holds for it.
  std::optional<Json::Value> WaitForControl(const std::string& name,
                                            bool (*ready)(const Json::Value&));
  // True once the trace holds that whole line.
  bool TraceHas(const std::string& line);
  void XDoTool(const std::string& display, std::vector<std::string> args);
  // Clicks the middle of a control once the window shows it.
  void ClickOn(const std::string& display, const std::string& name);

  std::string dir_;
  pid_t client_ = -1;
};

}  // namespace shell::testing
