// The SDL backend on a real X server (an Xvfb of the test's own): which backend
// a process chooses, a window on the server, the pixels the server shows
// against the headless backend's image, and mouse and keyboard input sent
// through the server with xdotool.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display_window.h"
#include "platform/message_loop.h"
#include "toolkit/backend.h"
#include "toolkit/list.h"
#include "toolkit/png.h"
#include "x_server.h"

namespace {

using toolkit::testing::Image;
using toolkit::testing::kDisplayWindowBounds;
using toolkit::testing::kDisplayWindowTitle;
using toolkit::testing::ProgramResult;
using toolkit::testing::RunProgram;
using toolkit::testing::ServerView;
using toolkit::testing::TestWindow;
using toolkit::testing::XServer;

// The test program's X server, started on first use and stopped at exit; ctest runs every
// test in a process of its own, so each gets its own server. Tests assert that it runs (a
// failure in a gtest environment would only skip them).
const XServer& Server() {
  static const std::unique_ptr<XServer> server = [] {
    auto started = std::make_unique<XServer>();
    if (!started->Display().empty()) {
      // The backend is chosen from these on first use: an X display and no override.
      setenv("DISPLAY", started->Display().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("ORLUSSD_BACKEND");
      setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    return started;
  }();
  return *server;
}

const std::string& Display() { return Server().Display(); }

// A cairo image as it looks over black (its premultiplied colours).
Image OverBlack(cairo_surface_t* surface) {
  Image image;
  if (!surface) return image;
  cairo_surface_flush(surface);
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(row[x] & 0x00FFFFFFu);
  }
  return image;
}

// A PNG file as it looks over black, which is what a window without an alpha
// channel shows of a partly transparent image.
Image ReadPngOverBlack(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  Image image;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) image = OverBlack(surface);
  cairo_surface_destroy(surface);
  return image;
}

bool WriteImage(const Image& image, const std::string& path) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + y * image.width, image.width,
                reinterpret_cast<std::uint32_t*>(data + y * stride));
  }
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// Pixels whose channels differ by more than rounding (a PNG file keeps partly transparent
// colours unpremultiplied, which may move them by one); the first one in `where`.
int Differences(const Image& a, const Image& b, std::string& where) {
  if (a.width != b.width || a.height != b.height) {
    where = "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
            std::to_string(b.width) + "x" + std::to_string(b.height);
    return a.width * a.height + 1;
  }
  int count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    bool differs = false;
    for (int shift : {0, 8, 16}) {
      const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
      const int cb = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      differs = differs || std::abs(ca - cb) > 2;
    }
    if (!differs) continue;
    if (count++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "(%zu,%zu): %06X and %06X",
                    i % static_cast<std::size_t>(a.width), i / static_cast<std::size_t>(a.width),
                    a.pixels[i], b.pixels[i]);
      where = text;
    }
  }
  return count;
}

// Runs the thread's message loop, and with it the SDL event source, until
// `done` holds or `limit` has passed; the last answer of `done`.
bool RunLoopUntil(platform::MessageLoop& loop, const std::function<bool()>& done,
                  std::chrono::seconds limit = std::chrono::seconds(30)) {
  struct Ticker : platform::MessageTarget {
    platform::LRESULT HandleMessage(platform::UINT msg, platform::WPARAM,
                                    platform::LPARAM) override {
      if (msg == platform::WM_TIMER && !finished &&
          (check() || std::chrono::steady_clock::now() >= deadline)) {
        finished = true;
        loop->EndModal(0);
      }
      return 0;
    }
    platform::MessageLoop* loop = nullptr;
    std::function<bool()> check;
    std::chrono::steady_clock::time_point deadline;
    bool finished = false;
  } ticker;
  ticker.loop = &loop;
  ticker.check = done;
  ticker.deadline = std::chrono::steady_clock::now() + limit;
  const platform::HWND hwnd = loop.AddWindow(&ticker);
  loop.SetTimer(hwnd, 1, 20);
  loop.RunModal();
  loop.KillTimer(hwnd, 1);
  loop.RemoveWindow(hwnd);
  return done();
}

std::string Utf8(std::u16string_view text) { return ui::CDuiString(text).ToUtf8(); }

bool Contains(const std::vector<std::string>& notes, const std::string& note) {
  return std::find(notes.begin(), notes.end(), note) != notes.end();
}

std::string Join(const std::vector<std::string>& notes) {
  std::string out;
  for (const std::string& note : notes) out += note + " ";
  return out;
}

// The headless backend's image of the display window, drawn by the probe program.
Image HeadlessImage(const std::string& folder) {
  const std::string path = folder + "/headless.png";
  const ProgramResult probe =
      RunProgram({ORLU_BACKEND_PROBE_PATH, path}, {"ORLUSSD_BACKEND=headless"});
  EXPECT_EQ(probe.exitCode, 0) << probe.output;
  EXPECT_NE(probe.output.find("backend=headless"), std::string::npos) << probe.output;
  return ReadPngOverBlack(path);
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Display().empty()) << Server().Error();
    char folder[] = "/tmp/orlu-sdl-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    ASSERT_TRUE(view_.connected()) << Display();
    toolkit::testing::InstallDisplaySkin();
  }
  void TearDown() override {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Shows the window and waits until the server has it mapped; its X id.
  unsigned long ShowOnServer(TestWindow& window) {
    EXPECT_TRUE(toolkit::testing::ShowDisplayWindow(window));
    unsigned long id = 0;
    EXPECT_TRUE(RunLoopUntil(loop_, [&] {
      id = view_.Find(Utf8(kDisplayWindowTitle));
      return id != 0 && view_.Viewable(id).has_value();
    })) << "the window never became viewable on the X server";
    return id;
  }

  // Whether the server shows the window's current image (drawn now if it is out of date).
  bool ShowsCurrentImage(TestWindow& window, unsigned long id) {
    std::string where;
    return Differences(view_.Capture(id), OverBlack(window.GetPaintManager()->Render()), where) ==
           0;
  }

  // Runs xdotool with `arguments`.
  void XdoTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ORLU_XDOTOOL_PATH);
    const ProgramResult result = RunProgram(arguments);
    EXPECT_EQ(result.exitCode, 0) << Join(arguments) << ": " << result.output;
  }

  // A left click at the centre of the named control, through the X server.
  void ClickOnServer(TestWindow& window, unsigned long id, const char16_t* name) {
    ui::CControlUI* control = window.GetPaintManager()->FindControl(name);
    ASSERT_NE(control, nullptr) << Utf8(name);
    const ui::POINT at = control->GetPos().Center();
    XdoTool({"mousemove", "--window", std::to_string(id), std::to_string(at.x),
             std::to_string(at.y), "click", "1"});
  }

  platform::MessageLoop loop_;  // on the real clock: the SDL event source waits in real time
  ServerView view_{Display()};
  std::string folder_;
};

TEST_F(SdlBackendTest, TheServerShowsTheWindowAsTheHeadlessBackendDrawsIt) {
  // DISPLAY is set and ORLUSSD_BACKEND is not: the process chooses SDL.
  EXPECT_EQ(toolkit::Backend::Current().Name(), "sdl");
  const Image expected = HeadlessImage(folder_);
  ASSERT_EQ(expected.width, kDisplayWindowBounds.Width());

  TestWindow window(u"display.xml");
  const unsigned long id = ShowOnServer(window);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(view_.Viewable(id), kDisplayWindowBounds);

  // The window saved from the SDL process is the headless image too.
  const std::string saved = folder_ + "/sdl.png";
  ASSERT_TRUE(toolkit::WritePng(window, saved));
  std::string where;
  EXPECT_EQ(Differences(ReadPngOverBlack(saved), expected, where), 0) << where;

  // Presenting happens while the loop waits; the image settles within a few frames.
  Image shown;
  int differences = 0;
  RunLoopUntil(loop_, [&] {
    shown = view_.Capture(id);
    differences = Differences(shown, expected, where);
    return differences == 0;
  });
  if (differences != 0) {
    const std::string kept = "/tmp/orlu-sdl-window-" + std::to_string(getpid()) + ".png";
    WriteImage(shown, kept);
    ADD_FAILURE() << differences << " pixels differ from the headless image, first at " << where
                  << " (window image kept in " << kept << ")";
  }
}

TEST_F(SdlBackendTest, ClicksAndTypingArriveThroughTheServer) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  TestWindow window(u"display.xml");
  const unsigned long id = ShowOnServer(window);
  ASSERT_NE(id, 0u);

  ClickOnServer(window, id, u"ok");
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return Contains(window.notes, "click:ok"); }))
      << Join(window.notes);

  // Keys go to the window with the keyboard focus, which a window manager would give it.
  XdoTool({"windowfocus", "--sync", std::to_string(id)});
  ClickOnServer(window, id, u"name");
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return Contains(window.notes, "setfocus:name"); }))
      << Join(window.notes);

  XdoTool({"type", "--delay", "15", "Hello x11"});
  ui::CControlUI* edit = window.GetPaintManager()->FindControl(u"name");
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return edit->GetText() == u"Hello x11"; }))
      << Utf8(edit->GetText().str());
  XdoTool({"key", "BackSpace", "Return"});
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return Contains(window.notes, "return:name"); }))
      << Join(window.notes);
  EXPECT_EQ(Utf8(edit->GetText().str()), "Hello x1");
  // Every typed character reached the window's OnChar, then Backspace and Enter.
  EXPECT_EQ(Utf8(window.chars), "Hello x11\b\r");
  EXPECT_TRUE(Contains(window.notes, "textchanged:name")) << Join(window.notes);
}

TEST_F(SdlBackendTest, OnlyTheVerticalWheelScrollsAndTheScreenFollows) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  TestWindow window(u"display.xml");
  const unsigned long id = ShowOnServer(window);
  ASSERT_NE(id, 0u);
  auto* list = window.GetPaintManager()->FindControl<ui::CListUI>(u"rows");
  ASSERT_NE(list, nullptr);
  ui::CControlUI* first = list->GetItemAt(0);
  ASSERT_TRUE(RunLoopUntil(loop_, [&] { return ShowsCurrentImage(window, id); }));
  const int top = first->GetPos().top;

  // Buttons 6 and 7 are the wheel's left and right, 5 one step down (40 pixels); the click
  // after them selects a row, which tells that the wheel's events were handled.
  const ui::POINT at = list->GetPos().Center();
  XdoTool({"mousemove", "--window", std::to_string(id), std::to_string(at.x), std::to_string(at.y),
           "click", "6", "click", "7", "click", "5", "click", "1"});
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return Contains(window.notes, "itemselect:rows"); }))
      << Join(window.notes);
  // A scroll changes the layout: the window must be redrawn for it.
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return ShowsCurrentImage(window, id); }))
      << "the screen still shows the list before the scroll";
  EXPECT_EQ(first->GetPos().top, top - 40);
}

// Which backend a process takes, from its environment (DISPLAY is the test's X server
// unless a case changes it). The probe program shows a window and names its backend.
TEST(BackendChoiceTest, FollowsTheEnvironment) {
  ASSERT_FALSE(Display().empty()) << Server().Error();
  const struct {
    const char* what;
    std::vector<std::string> env;
    const char* backend;
    const char* message;  // expected on the probe's output, or null
  } cases[] = {
      {"a display", {"ORLUSSD_BACKEND"}, "sdl", nullptr},
      {"asked for sdl", {"ORLUSSD_BACKEND=sdl"}, "sdl", nullptr},
      {"asked for headless", {"ORLUSSD_BACKEND=headless"}, "headless", nullptr},
      {"no display", {"ORLUSSD_BACKEND", "DISPLAY", "WAYLAND_DISPLAY"}, "headless", nullptr},
      // Display 65535 has no server (Xvfb picks free numbers from 0 upwards).
      {"sdl without a server",
       {"ORLUSSD_BACKEND=sdl", "DISPLAY=:65535"},
       "headless",
       "no SDL display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult probe = RunProgram({ORLU_BACKEND_PROBE_PATH}, c.env);
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_NE(probe.output.find(std::string("backend=") + c.backend + "\n"), std::string::npos)
        << probe.output;
    if (c.message) {
      EXPECT_NE(probe.output.find(c.message), std::string::npos) << probe.output;
    }
  }
}

}  // namespace
