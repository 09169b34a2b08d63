// The windowed backend: SDL2 windows showing the paint manager's cairo image,
// and SDL input turned into window messages while the message loop waits.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_loop.h"
#include "platform/text.h"
#include "toolkit/backend.h"
#include "toolkit/control.h"
#include "toolkit/dui_string.h"
#include "toolkit/paint_manager.h"
#include "toolkit/sdl_library.h"
#include "toolkit/x11_support.h"

namespace toolkit {

namespace {

class SdlBackend;

// A window shows its client area either on its own (no compositing manager:
// the rounded corners are cut away with a window shape, as the pixels there
// cannot show what lies behind) or with an alpha channel (a compositing
// manager blends the corners and a drop shadow drawn around the client area
// with what lies behind). The client area keeps its bounds either way: the
// shadow's margin is outside them and never reaches hit testing or images.
class SdlWindow final : public NativeWindow {
 public:
  // Takes `window`, made with `argbVisual` (the X visual with alpha) or with
  // the default visual (0).
  SdlWindow(SdlBackend& backend, WindowHost& host, SDL_Window* window, unsigned long argbVisual);
  ~SdlWindow() override;

  void SetBounds(const ui::RECT& screen) override;
  void Show(bool show) override;
  void Minimize() override { Sdl().MinimizeWindow(window_); }
  void SetTitle(const std::string& utf8) override { Sdl().SetWindowTitle(window_, utf8.c_str()); }
  void RequestRedraw() override;
  void SetTextInput(bool) override {}
  void Raise() override;
  void SetFrame(const WindowFrame& frame) override;
  bool HasKeyboardFocus() const override { return Sdl().GetKeyboardFocus() == window_; }
  void TakeKeyboardFocus() override;

  void Present();
  bool dirty() const { return dirty_; }
  Uint32 id() const { return Sdl().GetWindowID(window_); }
  WindowHost& host() { return host_; }
  SDL_Window* sdl() const { return window_; }
  // Where the client area starts inside the native window.
  int margin() const { return margin_; }
  // Window coordinates to client coordinates.
  ui::POINT ToClient(int x, int y) const { return {x - margin_, y - margin_}; }
  // Moves the window so that its client area starts at `client` (screen).
  void MoveClientTo(ui::POINT client);

 private:
  void PlaceNative();
  void PresentOpaque(cairo_surface_t* surface, int w, int h);
  void PresentWithAlpha(cairo_surface_t* surface, int w, int h);
  void UpdateShape(ui::SIZE client);

  SdlBackend& backend_;
  WindowHost& host_;
  SDL_Window* window_ = nullptr;
  x11::WindowRef x11_;
  std::unique_ptr<x11::ArgbPresenter> argb_;  // set: the window has an alpha channel
  std::vector<std::uint32_t> pixels_;  // the image as presented, when it differs from the drawing
  WindowFrame frame_;
  int margin_ = 0;
  ui::RECT client_{0, 0, 1, 1};
  ui::SIZE shapedFor_{-1, -1};  // client size the shape was made for; -1: make it again
  bool shaped_ = false;
  bool dirty_ = true;
  bool shown_ = false;
};

// Pumps SDL events while a message loop has nothing else to do.
class SdlEventSource final : public platform::EventSource {
 public:
  // `wakeEvent`: the event type registered for Wake.
  SdlEventSource(SdlBackend& backend, Uint32 wakeEvent)
      : backend_(backend), wakeEvent_(wakeEvent) {}
  void WaitForWork(std::optional<std::chrono::milliseconds> timeout) override;
  void Wake() override {
    SDL_Event e{};
    e.type = wakeEvent_;
    Sdl().PushEvent(&e);
  }

 private:
  SdlBackend& backend_;
  const Uint32 wakeEvent_;
};

// Made once SDL's video subsystem runs; shuts SDL down when it goes.
class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(Uint32 wakeEvent) : wakeEvent_(wakeEvent), x11_(x11::Connection::Open()) {
    Sdl().StartTextInput();
  }
  ~SdlBackend() override {
    // Every window is gone by now: each one is owned by a toolkit window,
    // and the backend goes last, when the process exits.
    Sdl().StopTextInput();
    source_.reset();
    x11_.reset();
    Sdl().Quit();
  }

  std::string Name() const override { return "sdl"; }
  std::unique_ptr<NativeWindow> CreateWindow(WindowHost& host, WindowKind kind) override {
    // Asked for each window: a compositing manager may have started or ended meanwhile.
    unsigned long argbVisual = 0;
    if (x11_ && x11_->CompositorRunning()) argbVisual = x11_->ArgbVisual();
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (kind == WindowKind::kPopup) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (argbVisual) {
      Sdl().SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(argbVisual).c_str());
    }
    SDL_Window* sdl =
        Sdl().CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, flags);
    if (argbVisual) Sdl().SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
    if (!sdl) {
      const char* why = Sdl().GetError();
      std::fprintf(stderr, "toolkit: SDL: cannot create a window: %s\n",
                   *why ? why : "no reason given");
      return nullptr;
    }
    auto window = std::make_unique<SdlWindow>(backend(), host, sdl, argbVisual);
    windows_[window->id()] = window.get();
    return window;
  }
  ui::SIZE ScreenSize() override {
    SDL_DisplayMode mode;
    if (Sdl().GetCurrentDisplayMode(0, &mode) != 0) return {1920, 1080};
    return {mode.w, mode.h};
  }
  void AttachLoop(platform::MessageLoop& loop) override {
    // Every window creation re-attaches: a loop may be new at an old address.
    if (!source_) source_ = std::make_unique<SdlEventSource>(*this, wakeEvent_);
    loop.SetEventSource(source_.get());
  }
  std::string GetClipboardText() override {
    char* text = Sdl().GetClipboardText();
    std::string out = text ? text : "";
    Sdl().free(text);
    return out;
  }
  void SetClipboardText(const std::string& utf8) override { Sdl().SetClipboardText(utf8.c_str()); }

  // The window last shown or raised comes first for keys that name none.
  void NoteFront(Uint32 id) {
    std::erase(front_, id);
    front_.push_back(id);
  }
  void NoteHidden(Uint32 id) { std::erase(front_, id); }

  void Forget(Uint32 id) {
    windows_.erase(id);
    std::erase(front_, id);
    if (composing_ == id) composing_ = 0;
    if (drag_ && drag_->window == id) drag_.reset();
  }
  SdlWindow* Find(Uint32 id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
  }
  void PresentDirty() {
    // Copy first: presenting never adds windows, but stay safe against it.
    std::vector<SdlWindow*> all;
    for (auto& [id, w] : windows_) all.push_back(w);
    for (SdlWindow* w : all)
      if (Find(w->id()) && w->dirty()) w->Present();
    PlaceTextInput();
  }
  void Handle(const SDL_Event& e);

 private:
  // One function per kind of event; each turns it into window messages.
  void OnMouseMotion(const SDL_MouseMotionEvent& e);
  void OnMouseButton(const SDL_MouseButtonEvent& e);
  void OnMouseWheel(const SDL_MouseWheelEvent& e);
  void OnKeyDown(const SDL_KeyboardEvent& e);
  void OnTextInput(const SDL_TextInputEvent& e);
  void OnWindowEvent(const SDL_WindowEvent& e);
  // Input for the window with SDL's id `windowId` (nothing once it is gone).
  void Deliver(Uint32 windowId, ui::UINT msg, ui::WPARAM w, ui::LPARAM l);
  // Mouse positions in the window to client coordinates (a shadow's margin lies before them).
  ui::POINT ClientPoint(Uint32 windowId, int x, int y);

  // Moving a window by its caption, done here so that it works without a
  // window manager too.
  struct Drag {
    Uint32 window = 0;
    ui::POINT anchor;  // the grabbed point, in client coordinates
  };
  bool StartDrag(Uint32 id, ui::POINT client);
  void FollowDrag();
  // Text being composed with an input method, for the focused control of a window.
  void Compose(Uint32 windowId, const char* utf8, int cursorCodePoints);
  // The input method's candidate list goes beside the caret of the focused field.
  void PlaceTextInput();
  std::optional<Drag> drag_;
  Uint32 composing_ = 0;  // the window with a composition under way, or 0
  Uint32 textInputWindow_ = 0;
  std::optional<ui::RECT> textInputRect_;

  SdlBackend& backend() { return *this; }
  const Uint32 wakeEvent_;
  std::unique_ptr<x11::Connection> x11_;
  std::map<Uint32, SdlWindow*> windows_;
  std::vector<Uint32> front_;  // shown windows, the front one last
  std::unique_ptr<SdlEventSource> source_;

  // The window a key event goes to. SDL names no window while it has not yet
  // taken in a focus change (it waits a moment before it does), yet the X
  // server sent the key to one of ours: the front one.
  Uint32 KeyTarget(Uint32 windowId) const {
    if (windowId != 0 && windows_.count(windowId)) return windowId;
    return front_.empty() ? 0 : front_.back();
  }
};

SdlWindow::SdlWindow(SdlBackend& backend, WindowHost& host, SDL_Window* window,
                     unsigned long argbVisual)
    : backend_(backend), host_(host), window_(window) {
  x11_ = x11::WindowOf(window_);
  if (argbVisual && x11_) {
    // Drawn with Xlib: SDL's window surface would not keep the alpha channel.
    argb_ = std::make_unique<x11::ArgbPresenter>(x11_);
    if (!argb_->ok()) argb_.reset();
  }
}

SdlWindow::~SdlWindow() {
  backend_.Forget(id());
  argb_.reset();
  Sdl().DestroyWindow(window_);
}

void SdlWindow::SetBounds(const ui::RECT& screen) {
  client_ = {screen.left, screen.top, screen.left + std::max(1, screen.Width()),
             screen.top + std::max(1, screen.Height())};
  PlaceNative();
}

void SdlWindow::SetFrame(const WindowFrame& frame) {
  frame_ = frame;
  // A shadow needs an alpha channel; without one the window shows none.
  margin_ = argb_ ? std::max(0, frame.shadowSize) : 0;
  shapedFor_ = {-1, -1};
  PlaceNative();
}

void SdlWindow::PlaceNative() {
  Sdl().SetWindowPosition(window_, client_.left - margin_, client_.top - margin_);
  Sdl().SetWindowSize(window_, client_.Width() + 2 * margin_, client_.Height() + 2 * margin_);
  RequestRedraw();
}

void SdlWindow::MoveClientTo(ui::POINT client) {
  client_ = client_.Offset(client.x - client_.left, client.y - client_.top);
  Sdl().SetWindowPosition(window_, client_.left - margin_, client_.top - margin_);
}

void SdlWindow::Show(bool show) {
  shown_ = show;
  if (show) {
    Sdl().ShowWindow(window_);
    Sdl().RaiseWindow(window_);
    backend_.NoteFront(id());
    RequestRedraw();
  } else {
    Sdl().HideWindow(window_);
    backend_.NoteHidden(id());
  }
}

void SdlWindow::Raise() {
  if (Sdl().GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) Sdl().RestoreWindow(window_);
  Sdl().RaiseWindow(window_);
  backend_.NoteFront(id());
  // Where no window manager hands out the focus, the raised window takes it.
  x11::Focus(x11_);
  RequestRedraw();
}

void SdlWindow::TakeKeyboardFocus() {
  if (!shown_) return;
  // A window manager hands the focus on by itself; without one the X server
  // would give it to the root window, and no key would reach the program.
  x11::Focus(x11_);
}

void SdlWindow::RequestRedraw() { dirty_ = true; }

void SdlWindow::UpdateShape(ui::SIZE client) {
  if (client == shapedFor_) return;
  shapedFor_ = client;
  const std::vector<int> insets = frame_.CornerInsets(client);
  const bool wanted = !insets.empty() || margin_ > 0;
  if (!wanted && !shaped_) return;
  x11::SetShape(x11_, client, insets, margin_, argb_ != nullptr);
  shaped_ = wanted;
}

namespace {

// A premultiplied pixel at full opacity: its own colour rather than its colour over black.
std::uint32_t Unpremultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 0 || a == 255) return p | 0xFF000000u;
  auto channel = [&](int shift) {
    return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// `src` over `dst`, both premultiplied.
std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t keep = 255 - (src >> 24);
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16, 24}) {
    const std::uint32_t s = (src >> shift) & 0xFF;
    const std::uint32_t d = (dst >> shift) & 0xFF;
    out |= std::min<std::uint32_t>(255, s + (d * keep + 127) / 255) << shift;
  }
  return out;
}

bool InCornerBox(int x, int y, int w, int h, ui::SIZE box) {
  return (x < box.cx || x >= w - box.cx) && (y < box.cy || y >= h - box.cy);
}

}  // namespace

void SdlWindow::Present() {
  dirty_ = false;
  cairo_surface_t* surface = host_.RenderForPresent();
  if (!surface) return;
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  UpdateShape({w, h});
  if (argb_) {
    PresentWithAlpha(surface, w, h);
  } else {
    PresentOpaque(surface, w, h);
  }
}

// Cairo's pixels go to SDL's window surface, which SDL shows with the X
// server's own image calls: no renderer, so no GPU driver or software
// rasteriser is loaded only to show a picture already drawn. Premultiplied
// pixels copied as they are show their colours over black, as an opaque
// window shows see-through parts.
void SdlWindow::PresentOpaque(cairo_surface_t* surface, int w, int h) {
  SDL_Surface* target = Sdl().GetWindowSurface(window_);
  if (!target) return;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int rows = std::min(h, target->h);
  const int columns = std::min(w, target->w);
  // cairo's ARGB32 is SDL's ARGB8888 (and, alpha aside, RGB888): the rows go
  // straight to the surface; any other surface gets them converted.
  const Uint32 format = target->format->format;
  const bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
  std::uint32_t* out = nullptr;
  int outPitch = 0;
  if (direct) {
    out = static_cast<std::uint32_t*>(target->pixels);
    outPitch = target->pitch;
  } else {
    pixels_.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    out = pixels_.data();
    outPitch = columns * 4;
  }
  const ui::SIZE box = frame_.CornerBox({w, h});
  for (int y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    auto* dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(out) +
                                                 static_cast<std::ptrdiff_t>(y) * outPitch);
    std::copy_n(row, columns, dst);
    if (box.cx <= 0 || box.cy <= 0 || (y >= box.cy && y < h - box.cy)) continue;
    // The shape keeps the corner pixels whose centres lie inside the rounding;
    // the drawing left them partly transparent, which would show as a dark rim.
    for (int x = 0; x < columns; ++x)
      if (InCornerBox(x, y, w, h, box)) dst[x] = Unpremultiply(dst[x]);
  }
  if (!direct && Sdl().ConvertPixels(columns, rows, SDL_PIXELFORMAT_ARGB8888, out, outPitch,
                                     format, target->pixels, target->pitch) != 0)
    return;
  Sdl().UpdateWindowSurface(window_);
}

void SdlWindow::PresentWithAlpha(cairo_surface_t* surface, int w, int h) {
  const int m = margin_;
  const int outerW = w + 2 * m, outerH = h + 2 * m;
  pixels_.assign(static_cast<std::size_t>(outerW) * static_cast<std::size_t>(outerH), 0);
  if (m > 0) {
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                            CAIRO_FORMAT_ARGB32, outerW, outerH, outerW * 4);
    cairo_t* cr = cairo_create(target);
    host_.PaintShadow(cr, {outerW, outerH});
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
  }
  // The client area looks as it does without a compositing manager (its
  // see-through parts over black); only the rounded corners let the shadow and
  // what lies behind show through.
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const ui::SIZE box = frame_.CornerBox({w, h});
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y + m) * outerW + m;
    for (int x = 0; x < w; ++x) {
      out[x] =
          box.cx > 0 && InCornerBox(x, y, w, h, box) ? Over(row[x], out[x]) : row[x] | 0xFF000000u;
    }
  }
  argb_->Put(pixels_.data(), outerW, outerH);
}

unsigned Modifiers() {
  SDL_Keymod mod = Sdl().GetModState();
  unsigned out = 0;
  if (mod & KMOD_SHIFT) out |= ui::kModShift;
  if (mod & KMOD_CTRL) out |= ui::kModCtrl;
  if (mod & KMOD_ALT) out |= ui::kModAlt;
  return out;
}

ui::WPARAM VirtualKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return platform::VK_RETURN;
    case SDLK_TAB:
      return platform::VK_TAB;
    case SDLK_BACKSPACE:
      return platform::VK_BACK;
    case SDLK_ESCAPE:
      return platform::VK_ESCAPE;
    case SDLK_SPACE:
      return ui::VK_SPACE;
    case SDLK_LEFT:
      return ui::VK_LEFT;
    case SDLK_RIGHT:
      return ui::VK_RIGHT;
    case SDLK_UP:
      return ui::VK_UP;
    case SDLK_DOWN:
      return ui::VK_DOWN;
    case SDLK_HOME:
      return ui::VK_HOME;
    case SDLK_END:
      return ui::VK_END;
    case SDLK_DELETE:
      return ui::VK_DELETE;
    default:
      break;
  }
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<ui::WPARAM>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<ui::WPARAM>(key - SDLK_0);
  return 0;
}

bool SdlBackend::StartDrag(Uint32 id, ui::POINT client) {
  SdlWindow* w = Find(id);
  if (!w || !w->host().IsCaptionDragPoint(client)) return false;
  drag_ = Drag{id, client};
  return true;
}

void SdlBackend::FollowDrag() {
  SdlWindow* w = Find(drag_->window);
  if (!w) {
    drag_.reset();
    return;
  }
  // From where the pointer is now, so that moves the window has not caught up
  // with yet never add up.
  int x = 0, y = 0;
  Sdl().GetGlobalMouseState(&x, &y);
  const ui::POINT topLeft{x - drag_->anchor.x, y - drag_->anchor.y};
  w->MoveClientTo(topLeft);
  w->host().OnMoved(topLeft);
}

void SdlBackend::Compose(Uint32 windowId, const char* utf8, int cursorCodePoints) {
  SdlWindow* w = Find(windowId);
  if (!w) return;
  ui::TextComposition composition;
  composition.text = ui::CDuiString::FromUtf8(utf8 ? utf8 : "");
  // SDL counts the cursor in characters; the edit counts UTF-16 units.
  int units = 0;
  for (int cp = 0; cp < cursorCodePoints && units < static_cast<int>(composition.text.size());
       ++cp) {
    const char16_t c = composition.text[static_cast<std::size_t>(units)];
    units += platform::IsHighSurrogate(c) ? 2 : 1;
  }
  composition.cursor = std::min(units, static_cast<int>(composition.text.size()));
  composing_ = composition.text.empty() ? 0 : windowId;
  w->host().DeliverInput(ui::WM_TEXTCOMPOSE, 0, reinterpret_cast<ui::LPARAM>(&composition));
}

void SdlBackend::PlaceTextInput() {
  SDL_Window* focused = Sdl().GetKeyboardFocus();
  SdlWindow* w = focused ? Find(Sdl().GetWindowID(focused)) : nullptr;
  std::optional<ui::RECT> caret = w ? w->host().TextCaret() : std::nullopt;
  const Uint32 id = w ? w->id() : 0;
  if (caret) *caret = caret->Offset(w->margin(), w->margin());
  if (id == textInputWindow_ && caret == textInputRect_) return;
  textInputWindow_ = id;
  textInputRect_ = caret;
  if (!caret) return;
  SDL_Rect rect{caret->left, caret->top, std::max(1, caret->Width()), caret->Height()};
  Sdl().SetTextInputRect(&rect);
}

void SdlBackend::Deliver(Uint32 windowId, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (SdlWindow* window = Find(windowId)) window->host().DeliverInput(msg, w, l);
}

ui::POINT SdlBackend::ClientPoint(Uint32 windowId, int x, int y) {
  SdlWindow* w = Find(windowId);
  return w ? w->ToClient(x, y) : ui::POINT{x, y};
}

void SdlBackend::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      OnMouseMotion(e.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      OnMouseButton(e.button);
      break;
    case SDL_MOUSEWHEEL:
      OnMouseWheel(e.wheel);
      break;
    case SDL_KEYDOWN:
      OnKeyDown(e.key);
      break;
    case SDL_TEXTEDITING:
      Compose(KeyTarget(e.edit.windowID), e.edit.text, e.edit.start);
      break;
    case SDL_TEXTEDITING_EXT:
      // A composition too long for the short event; the text is ours to free.
      Compose(KeyTarget(e.editExt.windowID), e.editExt.text, e.editExt.start);
      Sdl().free(e.editExt.text);
      break;
    case SDL_TEXTINPUT:
      OnTextInput(e.text);
      break;
    case SDL_WINDOWEVENT:
      OnWindowEvent(e.window);
      break;
    default:
      break;
  }
}

void SdlBackend::OnMouseMotion(const SDL_MouseMotionEvent& e) {
  if (drag_) {
    // The window follows the mouse so that the grabbed point stays under it.
    FollowDrag();
    return;
  }
  Deliver(e.windowID, ui::WM_MOUSEMOVE, Modifiers(),
          ui::MakePointLParam(ClientPoint(e.windowID, e.x, e.y)));
}

void SdlBackend::OnMouseButton(const SDL_MouseButtonEvent& e) {
  if (e.button != SDL_BUTTON_LEFT) return;
  const bool up = e.type == SDL_MOUSEBUTTONUP;
  if (up && drag_) {
    FollowDrag();
    drag_.reset();
    return;
  }
  const ui::POINT at = ClientPoint(e.windowID, e.x, e.y);
  if (!up && StartDrag(e.windowID, at)) return;
  const ui::UINT msg = up               ? ui::WM_LBUTTONUP
                       : e.clicks >= 2 ? ui::WM_LBUTTONDBLCLK
                                       : ui::WM_LBUTTONDOWN;
  Deliver(e.windowID, msg, Modifiers(), ui::MakePointLParam(at));
}

void SdlBackend::OnMouseWheel(const SDL_MouseWheelEvent& e) {
  // Sideways scrolling (a tilted wheel, a touchpad) has no meaning here; it must not
  // scroll down.
  if (e.y == 0) return;
  int x = 0, y = 0;
  Sdl().GetMouseState(&x, &y);
  const auto delta = static_cast<ui::WPARAM>(e.y > 0 ? 120 : -120);
  Deliver(e.windowID, ui::WM_MOUSEWHEEL, delta, ui::MakePointLParam(ClientPoint(e.windowID, x, y)));
}

void SdlBackend::OnKeyDown(const SDL_KeyboardEvent& e) {
  const SDL_Keycode key = e.keysym.sym;
  const Uint32 target = KeyTarget(e.windowID);
  // Alt+F4 closes the window as the window manager's close would; done
  // here so that it works without a window manager too.
  if (key == SDLK_F4 && (e.keysym.mod & KMOD_ALT) &&
      !(e.keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI))) {
    if (SdlWindow* w = Find(target); w && !e.repeat) w->host().OnCloseRequested();
    return;
  }
  // While text is being composed, Escape belongs to the input method: it
  // cancels the composition and nothing else (a pop-up stays open).
  if (key == SDLK_ESCAPE && composing_ != 0 && composing_ == target) {
    Compose(target, "", 0);
    Sdl().ClearComposition();
    return;
  }
  const ui::WPARAM vk = VirtualKey(key);
  if (!vk) return;
  Deliver(target, platform::WM_KEYDOWN, vk, static_cast<ui::LPARAM>(Modifiers()));
  // Keys that type a control character, as the text input does not report them.
  if (vk == platform::VK_RETURN || vk == platform::VK_TAB || vk == platform::VK_BACK ||
      vk == platform::VK_ESCAPE)
    Deliver(target, platform::WM_CHAR, vk == platform::VK_RETURN ? 13 : vk, 0);
}

void SdlBackend::OnTextInput(const SDL_TextInputEvent& e) {
  const Uint32 target = KeyTarget(e.windowID);
  // Committed text ends the composition it came from.
  if (composing_ == target) composing_ = 0;
  std::u16string text = ui::CDuiString::FromUtf8(e.text);
  for (char16_t ch : text) Deliver(target, platform::WM_CHAR, ch, 0);
  Deliver(target, ui::WM_TEXTINPUT, 0, reinterpret_cast<ui::LPARAM>(&text));
}

void SdlBackend::OnWindowEvent(const SDL_WindowEvent& e) {
  if (e.event == SDL_WINDOWEVENT_LEAVE) {
    Deliver(e.windowID, ui::WM_MOUSELEAVE, 0, 0);
    return;
  }
  SdlWindow* w = Find(e.windowID);
  if (!w) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      w->host().OnCloseRequested();
      break;
    case SDL_WINDOWEVENT_MOVED:
      w->host().OnMoved({e.data1 + w->margin(), e.data2 + w->margin()});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      w->host().OnFocusLost();
      break;
    case SDL_WINDOWEVENT_RESTORED:
      w->host().OnRestored();
      w->RequestRedraw();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_SIZE_CHANGED:  // the window surface is made anew
      w->RequestRedraw();
      break;
    default:
      break;
  }
}

void SdlEventSource::WaitForWork(std::optional<std::chrono::milliseconds> timeout) {
  backend_.PresentDirty();
  SDL_Event e;
  int got =
      timeout ? Sdl().WaitEventTimeout(&e, static_cast<int>(timeout->count())) : Sdl().WaitEvent(&e);
  if (!got) return;
  do {
    if (e.type != wakeEvent_) backend_.Handle(e);
  } while (Sdl().PollEvent(&e));
  backend_.PresentDirty();
}

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
  // Loaded here, not with the program: a headless run never pays for SDL.
  if (!LoadSdlLibrary()) return nullptr;
  // Window surfaces stay the X server's images: SDL would otherwise back
  // them with a renderer (OpenGL, a software rasteriser where no GPU is).
  Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  Sdl().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Compositions of any length arrive (long ones as SDL_TEXTEDITING_EXT), and
  // the input method shows its own candidate list.
  Sdl().SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  Sdl().SetHint(SDL_HINT_IME_SHOW_UI, "1");
  x11::SurviveWakeupsOfClosedWindows();
  if (Sdl().Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "toolkit: SDL: %s\n", Sdl().GetError());
    Sdl().Quit();  // whatever part of it did start
    return nullptr;
  }
  // The event that wakes a waiting loop (a message posted from another thread).
  const Uint32 wakeEvent = Sdl().RegisterEvents(1);
  if (wakeEvent == static_cast<Uint32>(-1)) {
    std::fprintf(stderr, "toolkit: SDL: no user event left to wake the loop with\n");
    Sdl().Quit();
    return nullptr;
  }
  return std::make_unique<SdlBackend>(wakeEvent);
}

}  // namespace toolkit
