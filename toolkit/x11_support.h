// What the SDL backend does on an X display that SDL has no call for: asking
// whether a compositing manager runs, windows with an alpha channel, window
// shapes, and the keyboard focus where no window manager hands it out. Kept
// apart so that no Xlib header reaches the rest of the toolkit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/geometry.h"

typedef struct SDL_Window SDL_Window;

namespace toolkit::x11 {

// An SDL window's X window; empty when SDL does not run on X.
struct WindowRef {
  void* display = nullptr;  // SDL's Display*
  unsigned long window = 0;
  explicit operator bool() const { return display != nullptr && window != 0; }
};
WindowRef WindowOf(SDL_Window* window);

// A connection of the backend's own, for questions asked before a window exists.
class Connection {
 public:
  // Null when SDL does not use X or the display cannot be opened.
  static std::unique_ptr<Connection> Open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Whether a compositing manager runs on the default screen (the selection
  // _NET_WM_CM_S<screen> has an owner): only then do see-through pixels show
  // what lies behind a window.
  bool CompositorRunning();
  // A 32-bit TrueColor visual (colours with alpha), or 0 when the server has none.
  unsigned long ArgbVisual();

 private:
  explicit Connection(void* display) : display_(display) {}
  void* display_;
};

// The window's shape: the client area (`client`, placed `margin` pixels in
// from the window's top-left corner) less what the rounded corners take
// (WindowFrame::CornerInsets). `inputOnly` shapes where the window takes the
// mouse and leaves what it shows alone (a window with alpha draws its own
// corners and shadow); otherwise the window shows nothing outside the shape.
// An unshaped window (no insets, no margin) has any earlier shape removed.
void SetShape(WindowRef window, ui::SIZE client, const std::vector<int>& insets, int margin,
              bool inputOnly);

// Lets the program live through the one X error that is harmless and not
// ours to prevent: SDL wakes a waiting thread by sending an event to a window,
// and that window may have closed on the UI thread meanwhile (BadWindow on
// SendEvent). Every other error still goes to the handler in place before.
// Called once, before SDL's video starts: SDL passes errors on to the handler
// it found and puts that one back when it quits, and closing its connections
// then may still report such a wakeup.
void SurviveWakeupsOfClosedWindows();

// Gives the keyboard focus to the window if it is on the screen.
void Focus(WindowRef window);

// Draws premultiplied ARGB pixels into a window with a 32-bit visual.
class ArgbPresenter {
 public:
  explicit ArgbPresenter(WindowRef window);
  ~ArgbPresenter();
  ArgbPresenter(const ArgbPresenter&) = delete;
  ArgbPresenter& operator=(const ArgbPresenter&) = delete;

  // False when the window has no 32-bit visual.
  bool ok() const { return gc_ != nullptr; }
  // `pixels` are `width` x `height`, row after row, as 0xAARRGGBB.
  void Put(const std::uint32_t* pixels, int width, int height);

 private:
  WindowRef window_;
  void* visual_ = nullptr;
  void* gc_ = nullptr;
};

}  // namespace toolkit::x11
