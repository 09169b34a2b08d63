// The SDL backend on a real X server (an Xvfb of the test's own): which backend
// a process chooses, a window on the server, the pixels the server shows
// against the headless backend's image, mouse and keyboard input sent through
// the server with xdotool, the window's frame (rounded corners, the shadow
// where a compositing manager runs), moving, minimising, closing and raising
// it, and text composed with an input method.
#include <SDL.h>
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
#include "toolkit/edit.h"
#include "toolkit/list.h"
#include "toolkit/png.h"
#include "toolkit/testing/image_compare.h"
#include "toolkit/testing/x_server.h"

namespace {

using toolkit::testing::Differences;
using toolkit::testing::Image;
using toolkit::testing::kDisplayWindowBounds;
using toolkit::testing::kDisplayWindowTitle;
using toolkit::testing::kFrameColor;
using toolkit::testing::kFrameCornerRadius;
using toolkit::testing::kFrameShadowColor;
using toolkit::testing::kFrameShadowSize;
using toolkit::testing::kFrameWindowBounds;
using toolkit::testing::kFrameWindowTitle;
using toolkit::testing::ProgramResult;
using toolkit::testing::RunProgram;
using toolkit::testing::ServerView;
using toolkit::testing::TestWindow;
using toolkit::testing::WriteImage;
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

// The largest difference between two pixels' channels (alpha included).
int Distance(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16, 24}) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

std::uint32_t At(const Image& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0xDEADBEEF;
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x)];
}

ui::RECT Grown(const ui::RECT& r, int by) {
  return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// The SDL window with that title (the backend's, in this process).
Uint32 SdlWindowId(std::u16string_view title) {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window && Utf8(title) == SDL_GetWindowTitle(window)) return id;
  }
  return 0;
}

// Events an input method would send through SDL.
void PushComposition(Uint32 window, const std::string& utf8, int cursor) {
  SDL_Event e{};
  if (utf8.size() < sizeof e.edit.text) {
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = window;
    std::copy(utf8.begin(), utf8.end(), e.edit.text);
    e.edit.start = cursor;
  } else {
    e.type = SDL_TEXTEDITING_EXT;
    e.editExt.windowID = window;
    e.editExt.text = SDL_strdup(utf8.c_str());
    e.editExt.start = cursor;
  }
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void PushCommit(Uint32 window, const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  ASSERT_LT(utf8.size(), sizeof e.text.text);
  std::copy(utf8.begin(), utf8.end(), e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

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

  // The same for the frame window (owned by `owner` when given).
  unsigned long ShowFrameOnServer(TestWindow& window, ui::HWND owner = 0) {
    EXPECT_TRUE(toolkit::testing::ShowFrameWindow(window, owner));
    unsigned long id = 0;
    EXPECT_TRUE(RunLoopUntil(loop_, [&] {
      id = view_.Find(Utf8(kFrameWindowTitle));
      return id != 0 && view_.Viewable(id).has_value();
    })) << "the frame window never became viewable on the X server";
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

  // A left click at the centre of the named control, through the X server; the
  // client area starts `margin` pixels into the X window.
  void ClickOnServer(TestWindow& window, unsigned long id, const char16_t* name, int margin = 0) {
    ui::CControlUI* control = window.GetPaintManager()->FindControl(name);
    ASSERT_NE(control, nullptr) << Utf8(name);
    const ui::POINT at = control->GetPos().Center();
    XdoTool({"mousemove", "--window", std::to_string(id), std::to_string(at.x + margin),
             std::to_string(at.y + margin), "click", "1"});
  }

  // Presses the left button at `from` (client coordinates), moves the mouse by `by` and
  // releases it there.
  void DragOnServer(unsigned long id, ui::POINT from, ui::POINT by, int margin = 0) {
    const std::optional<ui::RECT> at = view_.Viewable(id);
    ASSERT_TRUE(at.has_value());
    const ui::POINT to{at->left + margin + from.x + by.x, at->top + margin + from.y + by.y};
    XdoTool({"mousemove", "--window", std::to_string(id), std::to_string(from.x + margin),
             std::to_string(from.y + margin), "mousedown", "1", "mousemove", std::to_string(to.x),
             std::to_string(to.y), "mouseup", "1"});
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

TEST_F(SdlBackendTest, WithoutACompositorRoundedCornersShowWhatLiesBehindAndNoShadow) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  constexpr std::uint32_t kBehind = 0xC08040;
  view_.SetBackground(kBehind);
  TestWindow window(u"frame.xml");
  const unsigned long id = ShowFrameOnServer(window);
  ASSERT_NE(id, 0u);
  // Nothing could show a shadow: the window is its client area, without an alpha channel.
  EXPECT_EQ(view_.Viewable(id), kFrameWindowBounds);
  EXPECT_EQ(view_.Depth(id), 24);

  const ui::RECT& bounds = kFrameWindowBounds;
  const int r = kFrameCornerRadius, w = bounds.Width(), h = bounds.Height();
  const std::uint32_t content = kFrameColor & 0xFFFFFFu;
  Image screen;
  ASSERT_TRUE(RunLoopUntil(loop_, [&] {
    screen = view_.CaptureScreen(bounds);
    return Distance(At(screen, r, r), content) <= 2;
  })) << "the window was never drawn";
  // Every pixel of a corner's box shows either the window or what lies behind it: no black,
  // no darkened rim where the rounding cuts through pixels.
  for (const ui::POINT corner :
       {ui::POINT{0, 0}, ui::POINT{w - r, 0}, ui::POINT{0, h - r}, ui::POINT{w - r, h - r}}) {
    SCOPED_TRACE(std::to_string(corner.x) + "," + std::to_string(corner.y));
    int behind = 0, neither = 0;
    for (int y = corner.y; y < corner.y + r; ++y) {
      for (int x = corner.x; x < corner.x + r; ++x) {
        const std::uint32_t p = At(screen, x, y);
        if (Distance(p, kBehind) <= 2) {
          ++behind;
        } else if (Distance(p, content) > 2 && !neither++) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p;
        }
      }
    }
    EXPECT_EQ(neither, 0);
    EXPECT_GT(behind, r) << "the corner is not rounded";
  }
  EXPECT_EQ(At(screen, 0, 0), kBehind);
  EXPECT_EQ(At(screen, w - 1, h - 1), kBehind);
}

TEST_F(SdlBackendTest, WithACompositorTheShadowLiesOutsideTheUnchangedClientArea) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  ASSERT_TRUE(view_.PretendCompositor());
  TestWindow window(u"frame.xml");
  const unsigned long id = ShowFrameOnServer(window);
  ASSERT_NE(id, 0u);
  const int m = kFrameShadowSize;
  EXPECT_EQ(view_.Viewable(id), Grown(kFrameWindowBounds, m));
  EXPECT_EQ(view_.Depth(id), 32);
  // Callers see the client area only: its bounds, its image.
  EXPECT_EQ(window.GetWindowRect(), kFrameWindowBounds);
  const std::string saved = folder_ + "/frame.png";
  ASSERT_TRUE(toolkit::WritePng(window, saved));
  const Image png = ReadPngOverBlack(saved);
  EXPECT_EQ(png.width, kFrameWindowBounds.Width());
  EXPECT_EQ(png.height, kFrameWindowBounds.Height());

  const Image drawn = OverBlack(window.GetPaintManager()->Render());
  const int w = drawn.width, h = drawn.height, r = kFrameCornerRadius;
  Image shown;
  ASSERT_TRUE(RunLoopUntil(loop_,
                           [&] {
                             shown = view_.Capture(id, true);
                             return At(shown, m + r, m + r) == (0xFF000000u | kFrameColor);
                           }))
      << "the window was never drawn: " << std::hex << At(shown, m + r, m + r);
  // The margin holds the shadow; the corners, cut from the client area, show it too.
  for (const ui::POINT p :
       {ui::POINT{m / 2, m / 2}, ui::POINT{m + w / 2, m / 2}, ui::POINT{m + w + m / 2, m + h / 2},
        ui::POINT{m, m}, ui::POINT{m + w - 1, m + h - 1}}) {
    EXPECT_LE(Distance(At(shown, p.x, p.y), kFrameShadowColor), 2)
        << p.x << "," << p.y << ": " << std::hex << At(shown, p.x, p.y);
  }
  // Elsewhere the client area is opaque and as drawn.
  int differences = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((x < r || x >= w - r) && (y < r || y >= h - r)) continue;
      if (Distance(At(shown, m + x, m + y), 0xFF000000u | At(drawn, x, y)) > 2 && !differences++)
        ADD_FAILURE() << "first difference at " << x << "," << y;
    }
  }
  EXPECT_EQ(differences, 0);

  // Input lands where the client area is, and a drag moves the client area as the mouse.
  ClickOnServer(window, id, u"ok", m);
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return Contains(window.notes, "click:ok"); }))
      << Join(window.notes);
  DragOnServer(id, {50, 20}, {31, 17}, m);
  const ui::RECT moved = kFrameWindowBounds.Offset(31, 17);
  EXPECT_TRUE(RunLoopUntil(
      loop_,
      [&] { return window.GetWindowRect() == moved && view_.Viewable(id) == Grown(moved, m); }))
      << window.GetWindowRect().left << "," << window.GetWindowRect().top;
}

TEST_F(SdlBackendTest, TheCaptionDragsTheWindowAndAButtonDoesNot) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  TestWindow window(u"frame.xml");
  const unsigned long id = ShowFrameOnServer(window);
  ASSERT_NE(id, 0u);
  // Pressed on a button, the mouse clicks it and the window stays.
  const ui::POINT ok = window.GetPaintManager()->FindControl(u"ok")->GetPos().Center();
  DragOnServer(id, ok, {5, 3});
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return Contains(window.notes, "click:ok"); }))
      << Join(window.notes);
  EXPECT_EQ(view_.Viewable(id), kFrameWindowBounds);

  // Pressed in the caption band, away from its buttons, the window follows the mouse.
  DragOnServer(id, {40, 20}, {-37, 45});
  const ui::RECT moved = kFrameWindowBounds.Offset(-37, 45);
  EXPECT_TRUE(RunLoopUntil(
      loop_, [&] { return window.GetWindowRect() == moved && view_.Viewable(id) == moved; }))
      << window.GetWindowRect().left << "," << window.GetWindowRect().top;
}

TEST_F(SdlBackendTest, MinimiseAsksToIconifyAndBringToFrontRaisesAndFocuses) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  view_.WatchRoot();
  TestWindow window(u"frame.xml");
  const unsigned long id = ShowFrameOnServer(window);
  ASSERT_NE(id, 0u);
  // Without a window manager nobody iconifies the window; the request is what a program sends.
  ClickOnServer(window, id, u"minbtn");
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return view_.AskedToIconify(id); }));
  EXPECT_TRUE(window.IsMinimized());

  // Another window on top with the keyboard focus; the window comes back over it.
  const unsigned long other = view_.ShowWindowOnTop(Grown(kFrameWindowBounds, 20));
  ASSERT_TRUE(view_.IsAbove(other, id));
  ASSERT_EQ(view_.FocusedWindow(), other);
  window.BringToFront();
  EXPECT_TRUE(
      RunLoopUntil(loop_, [&] { return view_.IsAbove(id, other) && view_.FocusedWindow() == id; }))
      << "focus on " << view_.FocusedWindow();
  EXPECT_FALSE(window.IsMinimized());
}

TEST_F(SdlBackendTest, AltF4ClosesTheWindowThroughItsCloseHandler) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  TestWindow window(u"frame.xml");
  const unsigned long id = ShowFrameOnServer(window);
  ASSERT_NE(id, 0u);
  XdoTool({"windowfocus", "--sync", std::to_string(id)});
  XdoTool({"key", "alt+F4"});
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return window.finals == 1; }));
  EXPECT_EQ(window.closes, 1);  // the close went through WM_CLOSE and OnClose
}

// SDL wakes its waiting thread with an event sent to a window; one that closed
// meanwhile answers BadWindow, which must not end the program.
TEST_F(SdlBackendTest, AnEventSentToAClosedWindowDoesNotEndTheProgram) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  ASSERT_TRUE(view_.connected());
  view_.SendToClosedWindow();  // the handler in place before would end the process here
  TestWindow window(u"display.xml");
  EXPECT_NE(ShowOnServer(window), 0u);
}

// A window the display refuses is reported as not created, and leaves nothing
// behind: no handle, no layout, no modal run to wait for.
TEST_F(SdlBackendTest, AWindowTheDisplayRefusesIsNotCreated) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  // SDL makes its windows with the X visual this names, and the server has no
  // visual of that id (the variable outranks the backend's own use of it).
  setenv(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "0x7ffffff0", 1);
  TestWindow refused(u"display.xml");
  const ui::HWND hwnd = refused.Create(0, u"refused", 0, 0, 0, 0, 200, 100);
  unsetenv(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
  EXPECT_EQ(hwnd, 0u);
  EXPECT_EQ(refused.GetHWND(), 0u);
  EXPECT_EQ(refused.inits, 0);
  EXPECT_EQ(refused.GetPaintManager()->GetRoot(), nullptr);
  EXPECT_EQ(refused.ShowModal(), 0u);
  // The backend goes on making windows.
  TestWindow window(u"display.xml");
  EXPECT_NE(ShowOnServer(window), 0u);
}

TEST_F(SdlBackendTest, CompositionShowsInTheEditAndEscapeOnlyCancelsIt) {
  ASSERT_EQ(toolkit::Backend::Current().Name(), "sdl");
  TestWindow owner(u"display.xml");
  ASSERT_NE(ShowOnServer(owner), 0u);
  TestWindow popup(u"frame.xml");
  const unsigned long id = ShowFrameOnServer(popup, owner.GetHWND());
  ASSERT_NE(id, 0u);
  const Uint32 sdlId = SdlWindowId(kFrameWindowTitle);
  ASSERT_NE(sdlId, 0u);
  auto* edit = popup.GetPaintManager()->FindControl<ui::CEditUI>(u"name");
  ASSERT_NE(edit, nullptr);
  XdoTool({"windowfocus", "--sync", std::to_string(id)});
  ClickOnServer(popup, id, u"name");
  ASSERT_TRUE(RunLoopUntil(loop_, [&] { return Contains(popup.notes, "setfocus:name"); }));

  // "ni" composed, the cursor after it (SDL counts characters).
  PushComposition(sdlId, "ni", 2);
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return edit->GetComposition() == u"ni"; }));
  EXPECT_EQ(edit->GetText(), u"");

  // Escape cancels the composition, and does not close the pop-up as it would otherwise.
  XdoTool({"key", "Escape"});
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return edit->GetComposition().empty(); }));
  XdoTool({"type", "a"});
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return edit->GetText() == u"a"; }));
  EXPECT_EQ(popup.finals, 0);

  // A composition longer than SDL's short event, then its commit.
  std::string longText;
  std::u16string longText16;
  for (int i = 0; i < 20; ++i) {
    longText += "\xE4\xB8\xAD";
    longText16 += u'\u4E2D';
  }
  PushComposition(sdlId, longText, 20);
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return edit->GetComposition() == longText16; }));
  PushCommit(sdlId, "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return edit->GetText() == u"a\u4E2D\u6587"; }))
      << Utf8(edit->GetText().str());
  EXPECT_EQ(edit->GetComposition(), u"");

  // With nothing composed, Escape closes the pop-up.
  XdoTool({"key", "Escape"});
  EXPECT_TRUE(RunLoopUntil(loop_, [&] { return popup.finals == 1; }));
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
