// Tests that need a real display: an X server of their own, and helper
// programs (xdotool, the backend probe) run with a bounded wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/geometry.h"

typedef struct _XDisplay Display;

namespace toolkit::testing {

struct ProgramResult {
  int exitCode = -1;   // -1 when it did not start, was killed or timed out
  std::string output;  // standard output and error, interleaved
  bool timedOut = false;
};

// This process's environment with `changes` applied: "NAME=value" sets NAME,
// a bare "NAME" removes it.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes);

// Runs `argv` (argv[0] is a path) with this process's environment changed by
// `env` ("NAME=value" sets NAME, a bare "NAME" removes it). A program still
// running after `limit` is killed; a program outlives no test (it is killed
// when the calling thread ends).
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         std::chrono::seconds limit = std::chrono::seconds(60));

// An Xvfb server on a display number it picks itself (-displayfd), so that
// tests running in parallel never share or race for one. Stopped with the
// object, or when the thread that started it ends.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when the server did not start (then Error() says why).
  const std::string& Display() const { return display_; }
  const std::string& Error() const { return error_; }

 private:
  void Stop();

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// Pixels as 0x00RRGGBB, row by row (0xAARRGGBB where the source has alpha).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// What an X server shows, seen through a connection of the test's own.
// Windows are X window ids.
class ServerView {
 public:
  explicit ServerView(const std::string& display);
  ~ServerView();
  ServerView(const ServerView&) = delete;
  ServerView& operator=(const ServerView&) = delete;
  bool connected() const { return display_ != nullptr; }

  // The top-level window with that title (WM_NAME), or 0.
  unsigned long Find(const std::string& title);
  // Where the window is on the screen, when it is mapped and viewable.
  std::optional<ui::RECT> Viewable(unsigned long window);
  // The window's pixels as the server has them; empty when it is not viewable.
  // A window with an alpha channel gives 0xAARRGGBB with `withAlpha`.
  Image Capture(unsigned long window, bool withAlpha = false);
  // What the screen shows in `area` (root coordinates).
  Image CaptureScreen(const ui::RECT& area);
  // Bits per pixel of the window's visual (24, or 32 with an alpha channel).
  int Depth(unsigned long window);

  // Paints the screen's background (the root window) in one colour (0xRRGGBB).
  void SetBackground(std::uint32_t rgb);
  // Takes the selection a compositing manager owns (_NET_WM_CM_S0), so that
  // programs believe one runs; given up with this connection.
  bool PretendCompositor();
  // A plain window of this connection, mapped on top with the keyboard focus.
  unsigned long ShowWindowOnTop(const ui::RECT& area);
  unsigned long FocusedWindow();
  // Whether `upper` is stacked above `lower` (both top-level).
  bool IsAbove(unsigned long upper, unsigned long lower);
  // From now on, notices the requests that windows send a window manager.
  void WatchRoot();
  // Whether `window` has asked to be iconified (ICCCM WM_CHANGE_STATE) since WatchRoot.
  bool AskedToIconify(unsigned long window);
  // Sends an event to a window that has just been closed and waits for the
  // server's answer (a BadWindow error, handled by the process's X error handler).
  void SendToClosedWindow();

 private:
  ::Display* display_;
  std::vector<unsigned long> iconifyRequests_;
};

}  // namespace toolkit::testing
