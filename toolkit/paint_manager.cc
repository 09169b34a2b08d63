/*
 * Runs one window's control tree. CPaintManagerUI owns the root control, passes platform input
 * through message filters to the hot, captured or focused control, fans notifications out to
 * registered notifiers, drives control and tooltip timers through the thread's message loop, and
 * renders the tree into a cached cairo image surface. Controls that are removed while any dispatch
 * is running go into a graveyard and are destroyed when the outermost DispatchScope ends; the hot,
 * captured, focus and tooltip pointers into them are dropped first. Layout is lazy: UpdateLayout
 * runs a pending layout before hit tests, tab order and rendering. invalid_ tells Render to
 * repaint, and only the first Invalidate after a render calls onInvalid_.
 */
#include "toolkit/paint_manager.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/message_loop.h"
#include "toolkit/accessibility.h"
#include "toolkit/containers.h"
#include "toolkit/controls.h"
#include "toolkit/paint_context.h"
#include "toolkit/resources.h"
#include "toolkit/skin_archive.h"
#include "toolkit/tree_dump.h"
#include "toolkit/text_lock.h"

namespace ui {

namespace {

// One handle for the whole process, set by SetInstance. Both GetInstance and GetResourceDll return
// it.
void* g_instance = nullptr;

bool IsInSubtree(const CControlUI* control, const CControlUI* root) {
  // Walks parent links upward, so a control counts as part of its own subtree.
  for (const CControlUI* c = control; c; c = c->GetParent())
    if (c == root) return true;
  return false;
}

// Controls that act on a click; the caption does not drag the window through them.
bool TakesClicks(CControlUI* control) {
  // Used by IsCaptionDragPoint: a press on one of these controls never starts a window drag.
  return ControlCast<CButtonUI>(control) || ControlCast<CEditUI>(control) ||
         ControlCast<CListContainerElementUI>(control) || ControlCast<CSliderUI>(control);
}

}  // namespace

// Keeps controls removed during an event alive until the outermost dispatch ends.
struct CPaintManagerUI::DispatchScope {
  // Nested scopes only count. The destructor that brings the depth back to zero flushes the
  // graveyard.
  explicit DispatchScope(CPaintManagerUI& m) : manager(m) { ++manager.dispatchDepth_; }
  ~DispatchScope() {
    if (--manager.dispatchDepth_ == 0) manager.FlushGraveyard();
  }
  CPaintManagerUI& manager;
};

// While a key is being handled: the notifications it causes point at their
// control rather than at where the mouse happens to be.
struct CPaintManagerUI::KeyScope {
  // While keyDepth_ is above zero, SendNotify reports the sender's centre in place of the mouse
  // position.
  explicit KeyScope(CPaintManagerUI& m) : manager(m) { ++manager.keyDepth_; }
  ~KeyScope() { --manager.keyDepth_; }
  CPaintManagerUI& manager;
};

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
  // Platform timers can only be killed when both a window and a loop on this thread exist. The map
  // and all pointers are cleared before the graveyard and root are freed, so nothing refers to
  // freed controls.
  if (hwnd_) {
    if (auto* loop = platform::MessageLoop::ForCurrentThread()) {
      for (auto& [id, timer] : timers_) loop->KillTimer(hwnd_, id);
    }
  }
  timers_.clear();
  focus_ = hot_ = captured_ = nullptr;
  graveyard_.clear();
  root_.reset();
  if (surface_) cairo_surface_destroy(surface_);
}

// ---- process-wide ----

void CPaintManagerUI::SetInstance(void* instance) { g_instance = instance; }
void* CPaintManagerUI::GetInstance() { return g_instance; }
void* CPaintManagerUI::GetResourceDll() { return g_instance; }

bool CPaintManagerUI::SetResourceZip(const void* data, std::size_t size,
                                     const char16_t* /*password*/) {
  // The password is ignored. If the archive fails to open, the store is left unchanged and false
  // is returned.
  auto archive = SkinArchive::Open({static_cast<const unsigned char*>(data), size});
  if (!archive) return false;
  ResourceStore::Get().SetArchive(std::move(archive));
  return true;
}

SkinArchive* CPaintManagerUI::GetResourceZip() { return ResourceStore::Get().GetArchive(); }

int CPaintManagerUI::MessageLoop() {
  platform::MessageLoop* loop = platform::MessageLoop::ForCurrentThread();
  // Returns 0 at once when this thread has no message loop.
  return loop ? loop->Run() : 0;
}

// Clears the process-wide resource store, which every window shares.
void CPaintManagerUI::Term() { ResourceStore::Get().Clear(); }

// ---- this window ----

void CPaintManagerUI::Init(HWND hwnd, platform::MessageTarget* target) {
  hwnd_ = hwnd;
  target_ = target;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  // Focus is cleared while the old tree still exists, so its kill-focus events reach live
  // controls. The old root then goes through ReapControl, which defers its deletion if a dispatch
  // is running.
  SetFocus(nullptr);
  hot_ = captured_ = nullptr;
  if (root_) {
    std::unique_ptr<CControlUI> old = std::move(root_);
    ReapControl(std::move(old));
  }
  // The manager takes ownership of `root`. A null root returns false earlier and leaves the old
  // tree in place.
  root_.reset(root);
  InvalidateNameIndex();
  root->SetManager(this, nullptr, true);
  NeedUpdate();
  Invalidate();
  return true;
}

CControlUI* CPaintManagerUI::FindControl(const CDuiString& name) const {
  if (!root_ || name.IsEmpty()) return nullptr;
  // The name index is rebuilt lazily after AttachDialog, ReapControl or ReapObjects mark it stale.
  if (!nameIndexValid_) {
    nameIndex_.clear();
    std::vector<CControlUI*> stack{root_.get()};
    // Depth-first, children in order, so the first control of a name wins.
    while (!stack.empty()) {
      CControlUI* c = stack.back();
      stack.pop_back();
      if (!c->GetName().IsEmpty()) nameIndex_.emplace(c->GetName().str(), c);
      // Children are pushed in reverse, so they pop in order and the walk is pre-order. Because
      // emplace never overwrites, the first control with a name wins: for two children both named
      // x, the first child is found.
      for (int i = c->GetChildCount() - 1; i >= 0; --i) stack.push_back(c->GetChildAt(i));
    }
    nameIndexValid_ = true;
  }
  auto it = nameIndex_.find(name.str());
  return it == nameIndex_.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!root_) return nullptr;
  // Layout runs first so that hit testing sees current positions. That pass changes state, hence
  // the const_cast.
  const_cast<CPaintManagerUI*>(this)->UpdateLayout();
  return root_->FindControlAt(pt);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent,
                                                  const CDuiString& name) const {
  // A null parent searches from the root.
  if (!parent) parent = root_.get();
  return parent ? parent->FindSubControl(name) : nullptr;
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  initSize_ = {cx, cy};
  // The initial size stands in as the client size only until a real size has been set.
  if (clientSize_.cx == 0 || clientSize_.cy == 0) SetClientSize(initSize_);
}

void CPaintManagerUI::SetClientSize(SIZE size) {
  // An unchanged size triggers neither a relayout nor a repaint.
  if (size == clientSize_) return;
  clientSize_ = size;
  NeedUpdate();
  Invalidate();
}

bool CPaintManagerUI::IsCaptionDragPoint(POINT pt) const {
  // caption_.right is a distance from the client's right edge; the other sides are used as given.
  // For example, with width 400 and caption {0,0,100,30}, the band is x 0..300, y 0..30. An empty
  // spot in the band, or a control that does not take clicks, drags the window.
  RECT band{caption_.left, caption_.top, clientSize_.cx - caption_.right, caption_.bottom};
  if (!band.Contains(pt)) return false;
  CControlUI* hit = FindControl(pt);
  return !hit || !TakesClicks(hit);
}

void CPaintManagerUI::AddFont(int id, const FontSpec& font, bool isDefault) {
  fonts_[id] = font;
  // The first font added becomes the default; a later font becomes the default only if `isDefault`
  // is set. Adding an existing id replaces that font.
  if (isDefault || defaultFont_ < 0) defaultFont_ = id;
  Invalidate();
}

const FontSpec& CPaintManagerUI::GetFont(int id) const {
  // Lookup order: the requested id, then the default font, then a built-in Sans 14. Any unknown
  // id, such as -1, therefore gets the default font.
  if (auto it = fonts_.find(id); it != fonts_.end()) return it->second;
  if (auto it = fonts_.find(defaultFont_); it != fonts_.end()) return it->second;
  static const FontSpec kFallback{"Sans", 14, false, false, false};
  return kFallback;
}

void CPaintManagerUI::AddDefaultAttributeList(const std::string& controlClass,
                                              const std::string& list) {
  // A second list for the same class replaces the first.
  defaultAttributes_[controlClass] = list;
}

const std::string* CPaintManagerUI::GetDefaultAttributeList(const std::string& controlClass) const {
  auto it = defaultAttributes_.find(controlClass);
  return it == defaultAttributes_.end() ? nullptr : &it->second;
}

// ---- notifications ----

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  // Duplicates are ignored, so each notifier receives a notification once.
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end())
    notifiers_.push_back(notifier);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { std::erase(notifiers_, notifier); }

void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
  if (std::find(filters_.begin(), filters_.end(), filter) == filters_.end())
    filters_.push_back(filter);
}

void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
  std::erase(filters_, filter);
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const CDuiString& type, WPARAM wParam,
                                 LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  msg.ptMouse = mouse_;
  // While a key is being handled, the layout is brought up to date so the sender's centre reflects
  // its current position.
  if (keyDepth_ > 0 && sender) {
    UpdateLayout();
    msg.ptMouse = sender->GetPos().Center();
  }
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
  DispatchScope scope(*this);
  // The loop works on a copy, so Notify may add or remove notifiers. Notifiers removed meanwhile
  // are skipped, and ones added meanwhile wait for the next message.
  std::vector<INotifyUI*> notifiers = notifiers_;
  for (INotifyUI* notifier : notifiers) {
    if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) continue;
    notifier->Notify(msg);
  }
}

// ---- focus ----

void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == focus_) return;
  DispatchScope scope(*this);
  auto tell = [this](CControlUI* target, bool focused) {
    target->focused_ = focused;
    TEventUI event;
    event.Type = focused ? EventType::kSetFocus : EventType::kKillFocus;
    event.pSender = target;
    target->DoEvent(event);
    SendNotify(target, focused ? kNotifySetFocus : kNotifyKillFocus);
  };
  CControlUI* old = focus_;
  // focus_ is set before any event fires, so every handler already sees the new focus. The old
  // control is told first, then the new one.
  focus_ = control;
  toolkit::accessibility::FocusChanged(old, control);
  if (old) tell(old, false);
  // The old control's handlers may have moved the focus elsewhere already.
  if (control && focus_ == control) tell(control, true);
  Invalidate();
}

std::vector<CControlUI*> CPaintManagerUI::TabOrder() const {
  std::vector<CControlUI*> order;
  if (!root_) return order;
  const_cast<CPaintManagerUI*>(this)->UpdateLayout();
  std::function<void(CControlUI*)> walk = [&](CControlUI* c) {
    // An invisible control hides its whole subtree from the tab order.
    if (!c->IsVisible()) return;
    if (c->WantsFocus() && c->IsEnabled() && !c->GetPos().IsEmpty() && c->IsVisibleOnScreen())
      order.push_back(c);
    for (int i = 0; i < c->GetChildCount(); ++i) walk(c->GetChildAt(i));
  };
  walk(root_.get());
  // Lines: a control whose top lies above the middle of the line's first
  // control joins that line. Tree order breaks ties, so equal layouts give
  // equal orders.
  std::stable_sort(order.begin(), order.end(), [](CControlUI* a, CControlUI* b) {
    // For example, A at top 0..20 (middle 10) and B at top 5 share a line, while C at top 12
    // starts the next line. Each line is then ordered by left edge.
    return a->GetPos().top < b->GetPos().top;
  });
  std::vector<CControlUI*> sorted;
  for (std::size_t start = 0; start < order.size();) {
    const RECT& first = order[start]->GetPos();
    const int middle = (first.top + first.bottom) / 2;
    std::size_t end = start + 1;
    while (end < order.size() && order[end]->GetPos().top < middle) ++end;
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                     order.begin() + static_cast<std::ptrdiff_t>(end),
                     [](CControlUI* a, CControlUI* b) {
                       return a->GetPos().left < b->GetPos().left;
                     });
    sorted.insert(sorted.end(), order.begin() + static_cast<std::ptrdiff_t>(start),
                  order.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
  return sorted;
}

void CPaintManagerUI::SetNextTabControl(bool forward) {
  const std::vector<CControlUI*> order = TabOrder();
  // The focus ring is shown even when there is nothing to move to.
  ShowFocusRing(true);
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focus_);
  std::size_t index;
  if (it == order.end()) {
    // If the focus is outside the order, forward goes to the first control and backward to the
    // last. Otherwise the index wraps: forward from the last control goes to index 0.
    index = forward ? 0 : order.size() - 1;
  } else {
    std::size_t at = static_cast<std::size_t>(it - order.begin());
    index = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
  }
  SetFocus(order[index]);
}

void CPaintManagerUI::ShowFocusRing(bool show) {
  if (focusRing_ == show) return;
  focusRing_ = show;
  Invalidate();
}

void CPaintManagerUI::ActivateControl(CControlUI* control) {
  if (!control) return;
  DispatchScope scope(*this);
  // KeyScope makes notifications raised by Activate point at the control, as a key press would.
  KeyScope keyScope(*this);
  control->Activate();
}

// ---- option groups ----

std::vector<CControlUI*> CPaintManagerUI::GetOptionGroup(const CDuiString& group) const {
  auto it = optionGroups_.find(group);
  // A copy is returned, so callers can iterate while the group changes.
  return it == optionGroups_.end() ? std::vector<CControlUI*>{} : it->second;
}

void CPaintManagerUI::AddOptionGroup(const CDuiString& group, CControlUI* option) {
  auto& members = optionGroups_[group];
  if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

void CPaintManagerUI::RemoveOptionGroup(const CDuiString& group, CControlUI* option) {
  auto it = optionGroups_.find(group);
  if (it != optionGroups_.end()) std::erase(it->second, option);
}

// ---- control timers ----

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  platform::MessageLoop* loop = platform::MessageLoop::ForCurrentThread();
  if (!hwnd_ || !loop) return false;
  UINT_PTR platformId = 0;
  // The same control and id reuse their platform id, so setting a timer again reschedules it
  // instead of adding a second one. Fails when there is no window or no loop.
  for (auto& [pid, timer] : timers_)
    if (timer.control == control && timer.id == id) platformId = pid;
  if (!platformId) {
    platformId = nextTimerId_++;
    timers_[platformId] = {control, id};
  }
  return loop->SetTimer(hwnd_, platformId, elapseMs);
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
  // Only the first matching entry is removed. Returns false when there is none.
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.control == control && it->second.id == id) {
      if (auto* loop = platform::MessageLoop::ForCurrentThread()) loop->KillTimer(hwnd_, it->first);
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::KillTimers(CControlUI* control) {
  auto* loop = platform::MessageLoop::ForCurrentThread();
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second.control == control) {
      if (loop) loop->KillTimer(hwnd_, it->first);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- input ----

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  bool isInput = msg == platform::WM_KEYDOWN || msg == platform::WM_CHAR || msg == WM_TEXTINPUT ||
                 msg == WM_TEXTCOMPOSE || (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL);
  // The return value means handled. While input is disabled, input messages are swallowed and
  // reported as handled.
  if (isInput && !inputEnabled_) return true;
  DispatchScope scope(*this);
  // Filters run in order on a copy, so a filter may remove itself. The first filter that sets
  // `handled` ends processing with its result.
  std::vector<IMessageFilterUI*> filters = filters_;
  for (IMessageFilterUI* filter : filters) {
    bool handled = false;
    LRESULT r = filter->MessageHandler(msg, wParam, lParam, handled);
    if (handled) {
      result = r;
      return true;
    }
  }
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      // For mouse messages, wParam carries the modifier flags.
      DispatchMouse(msg, PointFromLParam(lParam), static_cast<unsigned>(wParam));
      return true;
    case WM_MOUSEWHEEL: {
      // The wheel goes to the control under the pointer, not to the focused one.
      CControlUI* hit = FindControl(PointFromLParam(lParam));
      if (hit) {
        TEventUI event;
        event.Type = EventType::kScrollWheel;
        event.pSender = hit;
        event.ptMouse = PointFromLParam(lParam);
        event.wParam = wParam;
        DispatchEvent(hit, event);
      }
      return true;
    }
    case WM_MOUSELEAVE:
      SetHot(nullptr);
      HideToolTip();
      return true;
    case platform::WM_KEYDOWN:
      // Only the low three bits of lParam are used as modifiers.
      DispatchKey(wParam, static_cast<unsigned>(lParam) & 7u);
      return true;
    case WM_TEXTINPUT:
      if (focus_ && lParam) {
        TEventUI event;
        event.Type = EventType::kTextInput;
        event.pSender = focus_;
        // For text input, lParam points to a std::u16string.
        event.text = *reinterpret_cast<const std::u16string*>(lParam);
        DispatchEvent(focus_, event);
      }
      return true;
    case WM_TEXTCOMPOSE:
      if (focus_ && lParam) {
        const auto& composition = *reinterpret_cast<const TextComposition*>(lParam);
        TEventUI event;
        event.Type = EventType::kComposition;
        event.pSender = focus_;
        event.text = composition.text;
        // A negative cursor position becomes 0.
        event.wParam = static_cast<WPARAM>(std::max(0, composition.cursor));
        DispatchEvent(focus_, event);
      }
      return true;
    case platform::WM_TIMER: {
      if (wParam == kToolTipTimerId) {
        // The tooltip appears only if the control it was armed for is still hot and no button is
        // held down.
        if (toolTipFor_ && toolTipFor_ == hot_ && !captured_) {
          toolTipShown_ = true;
          Invalidate();
        }
        return true;
      }
      auto it = timers_.find(wParam);
      // Timers this manager does not know are left unhandled.
      if (it == timers_.end()) return false;
      TEventUI event;
      event.Type = EventType::kTimer;
      event.pSender = it->second.control;
      event.wParam = it->second.id;
      DispatchEvent(it->second.control, event);
      return true;
    }
    default:
      return false;
  }
}

void CPaintManagerUI::DispatchEvent(CControlUI* control, TEventUI& event) {
  // The scope keeps a control alive until its own DoEvent returns, even if that event removes it.
  DispatchScope scope(*this);
  control->DoEvent(event);
}

void CPaintManagerUI::HideToolTip() {
  // A repaint is requested only when a tooltip was actually visible.
  if (toolTipShown_) Invalidate();
  toolTipShown_ = false;
  toolTipFor_ = nullptr;
  if (auto* loop = platform::MessageLoop::ForCurrentThread(); loop && hwnd_)
    loop->KillTimer(hwnd_, kToolTipTimerId);
}

void CPaintManagerUI::SetHot(CControlUI* control) {
  if (control == hot_) return;
  CControlUI* old = hot_;
  hot_ = control;
  HideToolTip();
  // Each change of hot control restarts the one-shot tooltip timer if the new control has a
  // tooltip.
  if (control && !control->GetToolTip().IsEmpty() && hwnd_) {
    if (auto* loop = platform::MessageLoop::ForCurrentThread()) {
      toolTipFor_ = control;
      loop->SetTimer(hwnd_, kToolTipTimerId, kToolTipDelayMs, /*oneShot=*/true);
    }
  }
  if (old) {
    TEventUI event;
    event.Type = EventType::kMouseLeave;
    event.pSender = old;
    event.ptMouse = mouse_;
    DispatchEvent(old, event);
  }
  // Enter is skipped if a mouse-leave handler has already changed the hot control.
  if (control && hot_ == control) {
    TEventUI event;
    event.Type = EventType::kMouseEnter;
    event.pSender = control;
    event.ptMouse = mouse_;
    DispatchEvent(control, event);
  }
}

void CPaintManagerUI::DispatchMouse(UINT msg, POINT pt, unsigned mods) {
  mouse_ = pt;
  TEventUI event;
  event.ptMouse = pt;
  event.modifiers = mods;
  if (msg == WM_MOUSEMOVE) {
    // While a control holds the capture, it gets every move and hot tracking stops.
    if (captured_) {
      event.Type = EventType::kMouseMove;
      event.pSender = captured_;
      DispatchEvent(captured_, event);
      return;
    }
    CControlUI* hit = FindControl(pt);
    SetHot(hit);
    return;
  }
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
    HideToolTip();
    ShowFocusRing(false);
    CControlUI* hit = FindControl(pt);
    SetHot(hit);
    // Pressing on empty space clears the focus. A disabled control gets no events, and the capture
    // is left unchanged.
    if (!hit) {
      SetFocus(nullptr);
      return;
    }
    if (!hit->IsEnabled()) return;
    captured_ = hit;
    // The capture is set before focus changes, so the check below notices if a focus handler takes
    // it away. A control that does not want focus clears the focus instead.
    SetFocus(hit->WantsFocus() ? hit : nullptr);
    if (captured_ != hit) return;  // a focus handler took the control away
    event.Type = msg == WM_LBUTTONDOWN ? EventType::kButtonDown : EventType::kDoubleClick;
    event.pSender = hit;
    DispatchEvent(hit, event);
    return;
  }
  // Button up: to the control that saw the button go down.
  CControlUI* target = captured_;
  // The capture is cleared before dispatching, so the button-up handler already sees no capture.
  captured_ = nullptr;
  if (!target) return;
  event.Type = EventType::kButtonUp;
  event.pSender = target;
  DispatchEvent(target, event);
}

void CPaintManagerUI::DispatchKey(WPARAM key, unsigned mods) {
  if (key == platform::VK_TAB) {
    // Tab never reaches a control: it moves the focus, and Shift reverses the direction. Other
    // keys are handled only when something has focus.
    SetNextTabControl((mods & kModShift) == 0);
    return;
  }
  if (!focus_) return;
  KeyScope keyScope(*this);
  TEventUI event;
  event.Type = EventType::kKeyDown;
  event.pSender = focus_;
  event.wParam = key;
  event.modifiers = mods;
  DispatchEvent(focus_, event);
}

// ---- drawing ----

void CPaintManagerUI::Invalidate() {
  toolkit::NoteTreeChanged();
  bool wasInvalid = invalid_;
  invalid_ = true;
  // Only the change from valid to invalid calls onInvalid_, so repeated calls between renders
  // notify once.
  if (!wasInvalid && onInvalid_) onInvalid_();
}

SIZE CPaintManagerUI::LayoutSize() const {
  // Falls back to the initial size while the client width is not yet positive.
  return clientSize_.cx > 0 ? clientSize_ : initSize_;
}

void CPaintManagerUI::UpdateLayout() {
  // A layout pass may change sizes that ask for another pass; a few suffice.
  for (int pass = 0; pass < 3 && needLayout_ && root_; ++pass) {
    needLayout_ = false;
    SIZE size = LayoutSize();
    root_->SetPos({0, 0, size.cx, size.cy}, false);
  }
}

cairo_surface_t* CPaintManagerUI::Render() {
  SIZE size = clientSize_.cx > 0 && clientSize_.cy > 0 ? clientSize_ : initSize_;
  // The surface uses the client size when both sides are positive, else the initial size, and is
  // never smaller than 1x1.
  if (size.cx <= 0 || size.cy <= 0) size = {1, 1};
  if (!surface_ || cairo_image_surface_get_width(surface_) != size.cx ||
      cairo_image_surface_get_height(surface_) != size.cy) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
    // A new surface starts with undefined content, so it forces a full repaint.
    invalid_ = true;
  }
  UpdateLayout();
  // When nothing is invalid, the cached surface is returned untouched.
  if (!invalid_) return surface_;
  DispatchScope scope(*this);
  // invalid_ is cleared before painting, so an Invalidate during painting requests another render.
  invalid_ = false;
  // Cairo and pango release fonts when the context goes, so the whole drawing
  // holds the text engine's lock.
  std::lock_guard textLock(toolkit::TextEngineMutex());
  cairo_t* cr = cairo_create(surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // The surface is cleared to transparent before drawing over it.
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  PaintContext ctx(cr, *this);
  if (roundCorner_.cx > 0 && roundCorner_.cy > 0) {
    // This window-wide clip is never popped; it goes away when cr is destroyed.
    ctx.PushClip({0, 0, size.cx, size.cy}, roundCorner_);
  }
  if (root_) root_->DoPaint(ctx);
  if (IsFocusRingShown()) PaintFocusRing(ctx);
  if (toolTipShown_ && toolTipFor_) PaintToolTip(ctx);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
  return surface_;
}

void CPaintManagerUI::PaintShadow(cairo_t* cr, SIZE outer) {
  // Draws onto the caller's context at the outer size. shadowCorner_ replaces the image's corners
  // only if any side is nonzero.
  if (ShadowMargin() <= 0) return;
  ImageDescription desc = ParseImageDescription(shadowImage_);
  if (desc.file.empty()) return;
  const RECT& c = shadowCorner_;
  if (c.left || c.top || c.right || c.bottom) desc.corner = c;
  std::lock_guard textLock(toolkit::TextEngineMutex());
  PaintContext ctx(cr, *this);
  ctx.DrawImage({0, 0, outer.cx, outer.cy}, desc);
}

void CPaintManagerUI::PaintFocusRing(PaintContext& ctx) {
  if (!focus_->IsVisibleOnScreen() || focus_->GetPos().IsEmpty()) return;
  SIZE size = LayoutSize();
  // Two tones, so the ring stands out on the light and the dark mode alike:
  // a light band outside a dark blue one. Kept inside the window.
  RECT outer = focus_->GetPos();
  // The ring extends 3 px beyond the control and is then cut to the window. For example, control
  // 10,10,50,30 gives an outer ring of 7,7,53,33 and an inner ring of 9,9,51,31.
  outer = {outer.left - 3, outer.top - 3, outer.right + 3, outer.bottom + 3};
  outer = outer.Intersect({0, 0, size.cx, size.cy});
  RECT inner{outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2};
  SIZE round = focus_->GetBorderRound();
  // Rounded controls get their own rounding plus 3 (outer) and plus 1 (inner); square controls get
  // 4 and 2.
  SIZE outerRound = round.cx > 0 ? SIZE{round.cx + 3, round.cy + 3} : SIZE{4, 4};
  ctx.StrokeRect(outer, 0xFFFFFFFF, 2, outerRound);
  ctx.StrokeRect(inner, 0xFF0B57D0, 2, round.cx > 0 ? SIZE{round.cx + 1, round.cy + 1} : SIZE{2, 2});
}

void CPaintManagerUI::PaintToolTip(PaintContext& ctx) {
  const std::u16string& text = toolTipFor_->GetToolTip().str();
  int width = ctx.TextWidth(text, -1) + 16;
  int height = ctx.FontHeight(-1) + 8;
  SIZE size = LayoutSize();
  // Below and right of the mouse, kept inside the window.
  int x = std::clamp(mouse_.x + 12, 0, std::max(0, size.cx - width));
  int y = mouse_.y + 20;
  if (y + height > size.cy) y = std::max(0, mouse_.y - height - 4);
  RECT box{x, y, x + width, y + height};
  ctx.FillRect(box, 0xF0303030, {6, 6});
  TextStyle style;
  style.color = 0xFFFFFFFF;
  style.align = TextAlign::kCenter;
  ctx.DrawText(box, text, style);
}

// ---- lifetime ----

void CPaintManagerUI::ReapControl(std::unique_ptr<CControlUI> control) {
  // Pointers into the removed subtree are dropped before the control can be freed. Deletion waits
  // if any dispatch is still running.
  if (!control) return;
  InvalidateNameIndex();
  DropInputState(control.get());
  if (dispatchDepth_ > 0) {
    graveyard_.push_back(std::move(control));
  } else {
    control.reset();
  }
}

void CPaintManagerUI::FlushGraveyard() {
  // This loops because destroying controls can reap more into the graveyard. Moving the vector out
  // first means those destructors push onto an empty one.
  while (!graveyard_.empty()) {
    std::vector<std::unique_ptr<CControlUI>> dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
  }
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
  // Clears pointers that equal this exact control, without sending focus or leave events. It also
  // kills the control's timers and removes it from every option group.
  InvalidateNameIndex();
  if (toolTipFor_ == control) HideToolTip();
  if (focus_ == control) focus_ = nullptr;
  if (hot_ == control) hot_ = nullptr;
  if (captured_ == control) captured_ = nullptr;
  KillTimers(control);
  for (auto& [group, members] : optionGroups_) std::erase(members, control);
}

void CPaintManagerUI::DropInputState(CControlUI* subtree) {
  if (toolTipFor_ && IsInSubtree(toolTipFor_, subtree)) HideToolTip();
  if (hot_ && IsInSubtree(hot_, subtree)) hot_ = nullptr;
  if (captured_ && IsInSubtree(captured_, subtree)) captured_ = nullptr;
  // Focus goes through SetFocus, so the focused control still gets its kill-focus event; the other
  // pointers are cleared silently.
  if (focus_ && IsInSubtree(focus_, subtree)) SetFocus(nullptr);
}

}  // namespace ui
