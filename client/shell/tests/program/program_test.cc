// The ORLUSSD program end to end: the real binary in a real window on an X
// server of the test's own, against an emulated drive, driven from outside the
// way a user and the system drive it (clicks and keys through the server, the
// drive unplugged with drivesim, a second start, the end of the session).
#include <cairo.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "background_program.h"
#include "emulator/testing/drivesim_fixture.h"
#include "platform/testing/home_folders.h"
#include "server_connection.h"
#include "toolkit/testing/image_compare.h"
#include "toolkit/testing/x_server.h"

namespace {

namespace fs = std::filesystem;
using drivesim::testing::DriveSim;
using program_testing::BackgroundProgram;
using program_testing::ServerConnection;
using Window = unsigned long;
using toolkit::testing::Differences;
using toolkit::testing::Image;
using toolkit::testing::ProgramResult;
using toolkit::testing::RunProgram;
using toolkit::testing::WriteImage;
using toolkit::testing::XServer;

// Pages of the main window's tab layout.
constexpr int kDisconnectedPage = 0;
constexpr int kUnlockPage = 5;
constexpr int kForgotPage = 6;

// Generous: the program may run under a sanitizer on a busy machine.
constexpr std::chrono::milliseconds kLimit = std::chrono::seconds(60);

// The test program's X server; ctest runs every test in a process of its own.
const XServer& Server() {
  static const std::unique_ptr<XServer> server = std::make_unique<XServer>();
  return *server;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- The tree dump the program writes after each page change ---

Json::Value ReadJson(const fs::path& path) {
  std::ifstream in(path);
  Json::Value value;
  Json::CharReaderBuilder reader;
  std::string errors;
  if (!in || !Json::parseFromStream(reader, in, &value, &errors)) return Json::Value();
  return value;
}

const Json::Value* FindNamed(const Json::Value& node, const std::string& name) {
  if (node.isObject() && node["name"].asString() == name) return &node;
  const Json::Value& children = node.isObject() ? node["children"] : node;
  if (!children.isArray()) return nullptr;
  for (const Json::Value& child : children) {
    if (const Json::Value* found = FindNamed(child, name)) return found;
  }
  return nullptr;
}

// The page the tab layout shows, or -1.
int ShownPage(const Json::Value& dump) {
  if (!dump.isObject()) return -1;
  const Json::Value* tab = FindNamed(dump["controls"], "TabMain");
  return tab && (*tab)["current"].isInt() ? (*tab)["current"].asInt() : -1;
}

// --- Images ---

// A PNG file, cut to `x, y, width, height` when given.
Image ReadPng(const std::string& path, std::optional<std::vector<int>> cut = std::nullopt) {
  Image image;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    const int fullWidth = cairo_image_surface_get_width(surface);
    const int fullHeight = cairo_image_surface_get_height(surface);
    const std::vector<int> area = cut.value_or(std::vector<int>{0, 0, fullWidth, fullHeight});
    if (area[0] >= 0 && area[1] >= 0 && area[0] + area[2] <= fullWidth &&
        area[1] + area[3] <= fullHeight) {
      image.width = area[2];
      image.height = area[3];
      const unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      for (int y = area[1]; y < area[1] + area[3]; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = area[0]; x < area[0] + area[2]; ++x)
          image.pixels.push_back(cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32
                                     ? row[x]
                                     : row[x] | 0xFF000000u);
      }
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

class ProgramTest : public drivesim::testing::DriveSimTest {
 protected:
  void SetUp() override {
    // No X server is a failure: these tests are how the real window is checked.
    ASSERT_FALSE(Server().Display().empty()) << Server().Error();
    ASSERT_TRUE(x_.connected()) << Server().Display();
    char folder[] = "/tmp/orlu-program-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    // The per-session lock lives in the runtime folder: one of the test's own.
    fs::create_directories(folder_ / "run");
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    fs::create_directories(folder_ / "snapshots");
    // A language folder of the test's own, without a mode file: the program
    // starts in the normal mode and its close must write the file.
    fs::create_directories(languageDir());
    for (const auto& entry : fs::directory_iterator(ORLU_LANGUAGE_SOURCE_DIR)) {
      if (entry.path().extension() == ".ini" && entry.path().filename() != "ModeConfig.ini")
        fs::copy_file(entry.path(), languageDir() / entry.path().filename());
    }
    fs::create_directories(ORLU_ARTEFACT_DIR);
  }

  void TearDown() override {
    client_.reset();
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  fs::path languageDir() const { return folder_ / "language"; }
  fs::path modeFile() const { return languageDir() / "ModeConfig.ini"; }

  // The program's environment: this X server and the test's own folders, its
  // home among them. The emulator's folder and letter map come from the fixture.
  std::vector<std::string> ProgramEnvironment() const {
    std::vector<std::string> env = platform::testing::OwnHomeEnvironment(folder_);
    const std::vector<std::string> own = {
        "DISPLAY=" + Server().Display(),
        "WAYLAND_DISPLAY",
        "ORLUSSD_BACKEND=sdl",
        "SDL_VIDEODRIVER=x11",
        "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
        "ORLUSSD_LANG=English.ini",
        "ORLUSSD_LANGUAGE_DIR=" + languageDir().string(),
        "ORLUSSD_TRACE=" + (folder_ / "trace.log").string(),
        "ORLUSSD_UI_DUMP=" + (folder_ / "tree.json").string(),
        "ORLUSSD_SNAPSHOT_DIR=" + (folder_ / "snapshots").string(),
    };
    env.insert(env.end(), own.begin(), own.end());
    return env;
  }

  void StartClient() {
    client_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{ORLU_CLIENT_PATH},
                                                  ProgramEnvironment(), folder_ / "client.log");
  }

  // What the program said and did, for failure messages (the trace without
  // its timer lines).
  std::string Diagnostics() const {
    std::string out = "\n--- client output:\n" + ReadText(folder_ / "client.log");
    out += "--- trace:\n";
    std::istringstream trace(ReadText(folder_ / "trace.log"));
    for (std::string line; std::getline(trace, line);) {
      if (line.find("WM_TIMER") == std::string::npos) out += line + "\n";
    }
    return out;
  }

  Json::Value Dump() const { return ReadJson(folder_ / "tree.json"); }

  bool WaitForPage(int page) {
    return DriveSim::WaitUntil([&] { return ShownPage(Dump()) == page; }, kLimit);
  }

  // The client's one window once the server shows it, or 0.
  Window WaitForClientWindow() {
    Window found = 0;
    DriveSim::WaitUntil(
        [&] {
          const std::vector<Window> windows = x_.ViewableOfClass("ORLUSSD");
          found = windows.size() == 1 ? windows[0] : 0;
          return found != 0;
        },
        kLimit);
    return found;
  }

  // Where the dump puts the window on the screen: x, y, width, height.
  std::vector<int> WindowArea() const {
    const Json::Value rect = Dump()["rect"];
    if (!rect.isArray() || rect.size() != 4) return {};
    return {rect[0].asInt(), rect[1].asInt(), rect[2].asInt() - rect[0].asInt(),
            rect[3].asInt() - rect[1].asInt()};
  }

  void XdoTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ORLU_XDOTOOL_PATH);
    const ProgramResult result = RunProgram(arguments, {"DISPLAY=" + Server().Display()});
    EXPECT_EQ(result.exitCode, 0) << arguments[1] << ": " << result.output;
  }

  // A left click at the centre of the named control, as the dump places it on
  // the screen, through the X server.
  void Click(const std::string& name) {
    const Json::Value dump = Dump();
    const Json::Value* control = FindNamed(dump["controls"], name);
    ASSERT_NE(control, nullptr) << name << Diagnostics();
    const Json::Value& rect = (*control)["rect"];
    ASSERT_TRUE((*control)["visible"].asBool()) << name;
    const int x = (rect[0].asInt() + rect[2].asInt()) / 2;
    const int y = (rect[1].asInt() + rect[3].asInt()) / 2;
    XdoTool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }

  // The whole screen to a PNG file.
  bool Screenshot(const fs::path& path) {
    const ProgramResult result = RunProgram({ORLU_IMPORT_PATH, "-window", "root", path.string()},
                                            {"DISPLAY=" + Server().Display()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.exitCode == 0;
  }

  // The latest image the program drew of `page` (ORLUSSD_SNAPSHOT_DIR), or "".
  std::string LatestSnapshot(int page) const {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-page-%02d.png", page);
    std::string latest, latestName;
    for (const auto& entry : fs::directory_iterator(folder_ / "snapshots")) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(suffix) && name > latestName) {
        latestName = name;
        latest = entry.path().string();
      }
    }
    return latest;
  }

  fs::path folder_;
  ServerConnection x_{Server().Display()};
  std::unique_ptr<BackgroundProgram> client_;
};

TEST_F(ProgramTest, RunsInAWindowFromTheLockedDriveToAltF4) {
  sim().Attach("--password demo1234");
  StartClient();
  ASSERT_TRUE(client_->started());
  ASSERT_TRUE(WaitForPage(kUnlockPage)) << Diagnostics();
  const Window window = WaitForClientWindow();
  ASSERT_NE(window, 0u) << "the client's window never became viewable" << Diagnostics();

  // A click through the server reaches the window's click table.
  Click("lost_passwd_btn");
  EXPECT_TRUE(WaitForPage(kForgotPage)) << Diagnostics();

  // The drive goes away: the window says so.
  const auto detach = sim().Run("detach");
  ASSERT_EQ(detach.exit_code, 0) << detach.err;
  ASSERT_TRUE(WaitForPage(kDisconnectedPage)) << Diagnostics();

  // The screen shows the page the program drew (presenting happens while the
  // loop waits; the image settles within a few frames). The last screenshot
  // stays in the build tree.
  const fs::path screenshot = fs::path(ORLU_ARTEFACT_DIR) / "disconnected-page.png";
  const std::string snapshot = LatestSnapshot(kDisconnectedPage);
  ASSERT_FALSE(snapshot.empty()) << "no image of the disconnected page" << Diagnostics();
  const std::vector<int> area = WindowArea();
  ASSERT_EQ(area.size(), 4u);
  int differences = -1;
  std::string where;
  Image shown;
  DriveSim::WaitUntil(
      [&] {
        if (!Screenshot(screenshot)) return true;
        shown = ReadPng(screenshot.string(), area);
        differences = Differences(shown, ReadPng(snapshot), where, /*opaqueOfBOnly=*/true);
        return differences == 0;
      },
      kLimit);
  if (differences != 0) {
    const fs::path kept = fs::path(ORLU_ARTEFACT_DIR) / "disconnected-window.png";
    WriteImage(shown, kept.string());
    ADD_FAILURE() << differences << " pixels of the window on the screen (" << kept.string()
                  << ") differ from the page the program drew, first at " << where;
  }

  // Alt+F4 closes the window as its close button does: the mode is kept and
  // the program ends well.
  XdoTool({"windowfocus", "--sync", std::to_string(window)});
  XdoTool({"key", "alt+F4"});
  std::optional<int> exitCode = client_->WaitForExit(kLimit);
  EXPECT_TRUE(exitCode.has_value()) << "Alt+F4 did not close the window" << Diagnostics();
  if (!exitCode) {
    // Still check the rest of the close through the end of the session.
    client_->Signal(SIGTERM);
    exitCode = client_->WaitForExit(kLimit);
  }
  ASSERT_TRUE(exitCode.has_value()) << Diagnostics();
  EXPECT_EQ(*exitCode, 0) << Diagnostics();
  const std::string mode = ReadText(modeFile());
  EXPECT_NE(mode.find("[Fields]"), std::string::npos) << mode;
  EXPECT_NE(mode.find("mode=0"), std::string::npos) << mode;
}

TEST_F(ProgramTest, ASecondStartRaisesTheFirstAndEnds) {
  sim().Attach("--password demo1234");
  StartClient();
  ASSERT_TRUE(WaitForPage(kUnlockPage)) << Diagnostics();
  const Window window = WaitForClientWindow();
  ASSERT_NE(window, 0u) << "the client's window never became viewable" << Diagnostics();

  // Another program's window covers the client.
  const std::vector<int> area = WindowArea();
  ASSERT_EQ(area.size(), 4u);
  const Window cover = x_.MapCover(area[0], area[1], area[2], area[3]);
  ASSERT_TRUE(x_.StackedAbove(cover, window));

  // The second start asks the first to come forward and ends at once, with
  // no window of its own.
  const ProgramResult second = RunProgram({ORLU_CLIENT_PATH}, ProgramEnvironment(),
                                          std::chrono::duration_cast<std::chrono::seconds>(kLimit));
  EXPECT_FALSE(second.timedOut);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_TRUE(DriveSim::WaitUntil([&] { return x_.StackedAbove(window, cover); }, kLimit))
      << "the first client's window was not raised" << Diagnostics();
  EXPECT_EQ(x_.ViewableOfClass("ORLUSSD"), std::vector<Window>{window});

  // The first client goes on: it still follows the drive.
  ASSERT_TRUE(client_->Running()) << Diagnostics();
  ASSERT_EQ(sim().Run("detach").exit_code, 0);
  EXPECT_TRUE(WaitForPage(kDisconnectedPage)) << Diagnostics();

  // The end of the session closes it as its window's close does.
  client_->Signal(SIGTERM);
  const std::optional<int> exitCode = client_->WaitForExit(kLimit);
  ASSERT_TRUE(exitCode.has_value()) << "SIGTERM did not end the client" << Diagnostics();
  EXPECT_EQ(*exitCode, 0) << Diagnostics();
  EXPECT_NE(ReadText(modeFile()).find("mode=0"), std::string::npos);
}

}  // namespace
