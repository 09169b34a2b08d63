// Where windows live: the headless backend (pixels in memory only) or the SDL
// backend (a real window). Both show the same cairo image that the paint
// manager draws; they differ only in where the pixels go and where input
// comes from. Chosen once per process by ORLUSSD_BACKEND=headless|sdl.
//
// Threads: a window and everything it calls (its host, its native window) live
// on the thread that created it, and the backend calls a host only from that
// thread's message loop. With the SDL backend that is the main thread: SDL's
// video calls belong to the thread that started it.
// Lifetimes: the backend outlives every native window (it lives until the
// process exits); a host outlives the native window made for it.
// Operations: every one a backend (or a host) must provide is pure virtual;
// the few with a default body say why they may be left out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/geometry.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace platform {
class MessageLoop;
}

namespace toolkit {

// How a window sits on the screen beyond its client area: rounded corners
// (the layout's roundcorner) and a drop shadow around it.
struct WindowFrame {
  ui::SIZE roundCorner{0, 0};  // width and height of each corner's ellipse; 0: square
  int shadowSize = 0;          // the shadow's width on every side; 0: no shadow

  // The pixels the rounded corners take from the top rows of a `client`-sized
  // area: entry y is how many pixels row y loses at each end (a pixel stays
  // when its centre lies inside the corner's ellipse). The bottom rows mirror
  // the top ones. Empty for square corners.
  std::vector<int> CornerInsets(ui::SIZE client) const;
  // The corner boxes' size: the part of each corner the ellipse passes through.
  ui::SIZE CornerBox(ui::SIZE client) const;
};

// What a native window asks of the toolkit window it shows. Called on the
// window's thread, from its message loop, and only while the native window
// exists.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Input turned into window messages (WM_LBUTTONDOWN, WM_KEYDOWN, ...).
  virtual ui::LRESULT DeliverInput(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) = 0;
  // The window's current image, drawn when invalid.
  virtual cairo_surface_t* RenderForPresent() = 0;
  virtual bool IsCaptionDragPoint(ui::POINT client) = 0;
  // The user asked to close the window (window manager's close).
  virtual void OnCloseRequested() = 0;
  virtual void OnMoved(ui::POINT screenTopLeft) = 0;
  // The window lost the keyboard focus to another window or program.
  // Optional: only a window that goes when the user turns elsewhere (a menu)
  // acts on it; others keep their state.
  virtual void OnFocusLost() {}
  // The window came back from being minimised.
  virtual void OnRestored() = 0;
  // Draws the drop shadow into `cr`, an image of `outer` size: the client area
  // grown by the frame's shadowSize on every side.
  virtual void PaintShadow(cairo_t* cr, ui::SIZE outer) = 0;
  // The caret of the focused text field, in client coordinates (where an
  // input method puts its candidate list); nothing when no field has focus.
  virtual std::optional<ui::RECT> TextCaret() = 0;
};

// What a window is on the screen (or in memory). Owned by the toolkit window it
// shows and called on that window's thread only. Nothing is shown until Show.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual void SetBounds(const ui::RECT& screen) = 0;
  virtual void Show(bool show) = 0;
  virtual void Minimize() = 0;
  virtual void SetTitle(const std::string& utf8) = 0;
  // The image changed; present it soon (the SDL backend presents when idle).
  virtual void RequestRedraw() = 0;
  virtual void SetTextInput(bool on) = 0;
  // Restores a minimised window, raises it above the others and gives it the
  // keyboard focus.
  virtual void Raise() = 0;
  // The frame of the layout shown (set once the layout is built). The client
  // area keeps its bounds: a shadow is drawn outside them. Optional: the
  // frame is looks only, and a backend that ignores it (nothing on a screen,
  // or no way to cut corners) shows a square window without a shadow.
  virtual void SetFrame(const WindowFrame& /*frame*/) {}
  // Whether the keyboard's input goes to this window now.
  virtual bool HasKeyboardFocus() const = 0;
  // Gives this window the keyboard focus without raising it (a pop-up or a
  // menu that goes hands the keyboard back to its owner).
  virtual void TakeKeyboardFocus() = 0;
};

// What a new window is to the desktop.
enum class WindowKind {
  kMain,   // a window of its own, listed in the task bar
  kPopup,  // a window with an owner (a pop-up, a menu): kept off the task bar
};

// The process's one source of native windows.
class Backend {
 public:
  virtual ~Backend() = default;
  // The process's backend, made on the first call (from any thread; the first
  // call is best made on the main thread, where the SDL backend must live). It
  // lives until the process exits, and a windowed backend shuts its library
  // down then. Never fails: without a display the backend is the headless one.
  static Backend& Current();
  // "headless" or "sdl".
  virtual std::string Name() const = 0;
  // A hidden window that shows `host`; `host` must outlive it. Null when the
  // display refuses the window (the reason is on stderr); the headless
  // backend always gives one. Call on the window's thread.
  virtual std::unique_ptr<NativeWindow> CreateWindow(WindowHost& host, WindowKind kind) = 0;
  // The size of the primary screen, in pixels.
  virtual ui::SIZE ScreenSize() = 0;
  // Lets the backend pump its input while `loop` waits (once per loop).
  // `loop` must belong to the calling thread.
  virtual void AttachLoop(platform::MessageLoop& loop) = 0;
  // The desktop's clipboard as UTF-8 ("" when empty). Call on the thread that
  // makes the windows.
  virtual std::string GetClipboardText() = 0;
  virtual void SetClipboardText(const std::string& utf8) = 0;
};

bool IsHeadless();

}  // namespace toolkit
