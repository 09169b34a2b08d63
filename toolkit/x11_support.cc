/*
 * Implements the X11 helpers on the handles SDL reports, turning the header's opaque void* back
 * into Display* through Dpy. Calls that may reach a window that has just gone away run under an
 * ErrorTrap, which installs a handler that ignores every error and restores the earlier handler
 * when it is destroyed. Connection owns a display of its own and closes it on destruction.
 * WindowRef values borrow SDL's display and are never closed here. ArgbPresenter creates a GC only
 * for a depth-32 window and frees it when destroyed.
 */
#include "toolkit/x11_support.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <string>

#include "toolkit/sdl_library.h"

namespace toolkit::x11 {

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// Holds back X errors from the calls made while it lives: SDL's handler would
// end the process for an error as harmless as focusing a window that was just
// unmapped.
class ErrorTrap {
 public:
  // XSetErrorHandler returns the handler it replaces, so previous_ holds SDL's handler or an
  // enclosing trap's, and scoped traps put them back in reverse order.
  explicit ErrorTrap(Display* display)
      : display_(display), previous_(XSetErrorHandler(&ErrorTrap::Ignore)) {}
  ~ErrorTrap() {
    // XSync waits until the server has answered every request sent so far, so errors from the
    // trapped calls reach Ignore before the previous handler is back.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  static int Ignore(Display*, XErrorEvent*) { return 0; }
  Display* display_;
  XErrorHandler previous_;
};

// False when the attributes cannot be read or the window is not viewable (mapped, with all its
// ancestors mapped).
bool OnScreen(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

}  // namespace

WindowRef WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL_VERSION must fill info.version before the query, because SDL checks it against its own
  // version. A null window, a failed query or a non-X11 subsystem gives an empty WindowRef.
  if (!window || !Sdl().GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

std::unique_ptr<Connection> Connection::Open() {
  const char* driver = Sdl().GetCurrentVideoDriver();
  // Checking the driver first means no X connection is attempted under another video driver.
  // XOpenDisplay(nullptr) opens the display named by the DISPLAY environment variable.
  if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::~Connection() { XCloseDisplay(Dpy(display_)); }

bool Connection::CompositorRunning() {
  Display* display = Dpy(display_);
  const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  // With False, XInternAtom creates the atom if it does not exist yet. An unowned selection then
  // makes XGetSelectionOwner return None.
  const Atom selection = XInternAtom(display, name.c_str(), False);
  return XGetSelectionOwner(display, selection) != None;
}

unsigned long Connection::ArgbVisual() {
  Display* display = Dpy(display_);
  XVisualInfo info;
  // Returns 0 when XMatchVisualInfo finds no 32-bit TrueColor visual on the default screen.
  if (!XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) return 0;
  return info.visualid;
}

void SetShape(WindowRef window, ui::SIZE client, const std::vector<int>& insets, int margin,
              bool inputOnly) {
  if (!window) return;
  Display* display = Dpy(window.display);
  const int kind = inputOnly ? ShapeInput : ShapeBounding;
  ErrorTrap trap(display);
  // A None mask with ShapeSet removes any earlier shape of this kind, which gives back the full
  // window rectangle.
  if (insets.empty() && margin == 0) {
    XShapeCombineMask(display, window.window, kind, 0, 0, None, ShapeSet);
    return;
  }
  std::vector<XRectangle> rects;
  // Empty or negative sizes are dropped, so an inset wider than half the client adds nothing for
  // that row. Values are narrowed to the 16-bit fields of XRectangle.
  auto add = [&](int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    rects.push_back({static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                     static_cast<unsigned short>(h)});
  };
  const int rows = static_cast<int>(insets.size());
  // Each inset row gives two one-pixel strips, mirrored at top and bottom. Example: client 100x50,
  // margin 10, insets {3,1}. Row 0 gives x=13, w=94 at y=10 and y=59. Row 1 gives x=11, w=98 at
  // y=11 and y=58. The middle block is x=10, y=12, w=100, h=46.
  for (int y = 0; y < rows; ++y) {
    const int inset = insets[static_cast<std::size_t>(y)];
    add(margin + inset, margin + y, client.cx - 2 * inset, 1);
    add(margin + inset, margin + client.cy - 1 - y, client.cx - 2 * inset, 1);
  }
  add(margin, margin + rows, client.cx, client.cy - 2 * rows);
  // ShapeSet replaces the previous shape, and Unsorted makes no promise about the order of the
  // rectangles.
  XShapeCombineRectangles(display, window.window, kind, 0, 0, rects.data(),
                          static_cast<int>(rects.size()), ShapeSet, Unsorted);
}

namespace {
// Holds the handler found when the filter was installed; every error other than BadWindow on
// SendEvent is passed on to it.
XErrorHandler g_beforeWakeupHandler = nullptr;

int IgnoreWakeupOfClosedWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_beforeWakeupHandler ? g_beforeWakeupHandler(display, error) : 0;
}
}  // namespace

void SurviveWakeupsOfClosedWindows() {
  XErrorHandler previous = XSetErrorHandler(&IgnoreWakeupOfClosedWindow);
  // Skipping our own handler keeps a second call from making the filter forward errors to itself
  // without end.
  if (previous != &IgnoreWakeupOfClosedWindow) g_beforeWakeupHandler = previous;
}

void Focus(WindowRef window) {
  if (!window) return;
  Display* display = Dpy(window.display);
  // X rejects focusing a window that is not viewable, so such a window is left alone.
  if (!OnScreen(display, window.window)) return;
  ErrorTrap trap(display);
  // RevertToParent moves the focus to the parent if this window later becomes unviewable.
  XSetInputFocus(display, window.window, RevertToParent, CurrentTime);
}

ArgbPresenter::ArgbPresenter(WindowRef window) : window_(window) {
  if (!window_) return;
  Display* display = Dpy(window_.display);
  XWindowAttributes attributes;
  // For any depth other than 32, gc_ stays null, ok() is false and Put does nothing.
  if (!XGetWindowAttributes(display, window_.window, &attributes) || attributes.depth != 32) return;
  visual_ = attributes.visual;
  gc_ = XCreateGC(display, window_.window, 0, nullptr);
}

ArgbPresenter::~ArgbPresenter() {
  if (gc_) XFreeGC(Dpy(window_.display), static_cast<GC>(gc_));
}

void ArgbPresenter::Put(const std::uint32_t* pixels, int width, int height) {
  if (!gc_ || width <= 0 || height <= 0) return;
  Display* display = Dpy(window_.display);
  // Wraps the caller's buffer without copying it: 32 bits per pixel, 32-bit row padding and
  // width*4 bytes per row, so an image 100 pixels wide has 400-byte rows.
  XImage* image =
      XCreateImage(display, static_cast<Visual*>(visual_), 32, ZPixmap, 0,
                   reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
  if (!image) return;
  // The pixels are in this machine's byte order; Xlib converts for the server.
  const std::uint32_t probe = 1;
  // The first byte of the value 1 is 1 only on a little-endian machine.
  const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  image->byte_order = little ? LSBFirst : MSBFirst;
  XPutImage(display, window_.window, static_cast<GC>(gc_), image, 0, 0, 0, 0,
            static_cast<unsigned>(width), static_cast<unsigned>(height));
  // XDestroyImage frees a non-null data pointer, so clearing it keeps the caller's pixels alive.
  image->data = nullptr;  // the caller's
  XDestroyImage(image);
  // Sends the queued requests to the server without waiting for a reply.
  XFlush(display);
}

}  // namespace toolkit::x11
