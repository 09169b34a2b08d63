/*
 * Keeps this thread's windows in a list ordered by last show, which FromHandle, ShownWindows and
 * TopWindow read. Create registers a window with the thread's message loop and sends WM_CREATE.
 * ShowModal disables the owner's input and runs a nested loop that DestroyWindow ends with the
 * close value. A close arriving while a deeper modal run is active is deferred: the pop-ups above
 * are closed with 0, and as each ShowModal returns it reposts WM_CLOSE to windows waiting at the
 * depth now current. WindowImplBase builds controls from a skin layout on WM_CREATE and passes
 * each message along a chain of handlers.
 */
#include "toolkit/window.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "toolkit/accessibility.h"
#include "toolkit/menu.h"
#include "toolkit/tree_dump.h"

namespace ui {

namespace {

// The windows of this thread, in the order they were last shown.
thread_local std::vector<CWindowWnd*> t_windows;
thread_local std::function<void(CWindowWnd&)> t_modalHook;

// Removes every entry for the window; ShowWindow and BringToFront follow it with push_back to move
// the window to the end, the top position.
void Unregister(CWindowWnd* window) { std::erase(t_windows, window); }

// True while a window of this thread waits to close: no new modal run starts then.
bool AnyCloseWaiting() {
  for (CWindowWnd* w : t_windows)
    if (w->IsClosePending()) return true;
  return false;
}

}  // namespace

CWindowWnd::CWindowWnd() = default;

// Runs even when DestroyWindow never did: the list entry and the loop's handle go, and alive_
// tells a ShowModal still on the stack that the object is gone.
CWindowWnd::~CWindowWnd() {
  Unregister(this);
  if (!destroyed_ && loop_ && hwnd_) loop_->RemoveWindow(hwnd_);
  *alive_ = false;
}

HWND CWindowWnd::Create(HWND parent, const CDuiString& name, DWORD /*style*/, DWORD /*exStyle*/,
                        int x, int y, int cx, int cy, void* /*menu*/) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  loop_ = platform::MessageLoop::ForCurrentThread();
  if (!loop_) {
    std::fprintf(stderr, "toolkit: a window needs a message loop on its thread\n");
    return 0;
  }
  toolkit::Backend& backend = toolkit::Backend::Current();
  native_ = backend.CreateWindow(
      *this, parent != 0 ? toolkit::WindowKind::kPopup : toolkit::WindowKind::kMain);
  if (!native_) {
    // Nothing was registered: the object stays an uncreated window.
    std::fprintf(stderr, "toolkit: window '%s' could not be created\n", name.ToUtf8().c_str());
    loop_ = nullptr;
    return 0;
  }
  owner_ = parent;
  title_ = name;
  hwnd_ = loop_->AddWindow(this);
  backend.AttachLoop(*loop_);
  // Each window reinstalls the same hook, so changes noted while messages run are written once by
  // FlushTreeDump.
  loop_->SetIdleHook(toolkit::FlushTreeDump);
  toolkit::accessibility::Start();
  native_->SetTitle(name.ToUtf8());
  // CW_USEDEFAULT becomes 0 here; with the default size a window starts at 0 by 0 until something
  // resizes it, such as a layout's initial size in OnCreate.
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (cx == CW_USEDEFAULT) cx = 0;
  if (cy == CW_USEDEFAULT) cy = 0;
  // Listed before WM_CREATE so FromHandle already finds the window from the handlers it runs.
  t_windows.push_back(this);
  HWND hwnd = hwnd_;
  // Copied because a WM_CREATE handler may destroy and delete the window; afterwards, members are
  // read only once the flag shows the object still lives.
  std::shared_ptr<bool> alive = alive_;
  SetWindowPos(x, y, cx, cy);
  HandleMessage(WM_CREATE, 0, 0);
  if (!*alive || destroyed_) return 0;
  // Read after WM_CREATE, which is where a layout gets loaded into the paint manager.
  if (CPaintManagerUI* pm = GetPaintManager()) {
    toolkit::WindowFrame frame;
    frame.roundCorner = pm->GetRoundCorner();
    frame.shadowSize = pm->ShadowMargin();
    native_->SetFrame(frame);
  }
  return hwnd;
}

HWND CWindowWnd::Create(HWND parent, const CDuiString& name, DWORD style, DWORD exStyle,
                        const RECT& rc) {
  return Create(parent, name, style, exStyle, rc.left, rc.top, rc.Width(), rc.Height());
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (destroyed_) return;
  // Moving the window to the end makes it first in ShownWindows and TopWindow.
  shown_ = show;
  if (show) {
    Unregister(this);
    t_windows.push_back(this);
    minimized_ = false;
  }
  if (native_) native_->Show(show);
  // The keyboard goes to the window shown (a pop-up, a menu), also where no
  // window manager hands the focus out; it returns to the owner when it goes.
  if (show && takeFocus && native_) native_->TakeKeyboardFocus();
  toolkit::accessibility::WindowShown(this, show);
  toolkit::WriteTreeDumpIfRequested();
}

void CWindowWnd::BringToFront() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (destroyed_) return;
  if (!shown_) ShowWindow(true);
  Unregister(this);
  t_windows.push_back(this);
  minimized_ = false;
  if (native_) native_->Raise();
}

UINT CWindowWnd::ShowModal() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (destroyed_ || !loop_) return 0;
  // The program is closing: a pop-up asked for now is answered "cancelled"
  // without being shown.
  if (AnyCloseWaiting()) return 0;
  modal_ = true;
  // The depth its own nested run will have: from depth 0 this run is 1, so a close arriving while
  // its pop-up runs at 2 must wait.
  modalDepth_ = loop_->ModalDepth() + 1;
  CWindowWnd* owner = FromHandle(owner_);
  if (owner && owner->GetPaintManager()) owner->GetPaintManager()->SetInputEnabled(false);
  ShowWindow(true);
  // Copied to locals because the window may be deleted during the run; below, this object is
  // touched only while alive holds.
  platform::MessageLoop* loop = loop_;
  std::shared_ptr<bool> alive = alive_;
  HWND ownerHwnd = owner_;
  if (t_modalHook) {
    auto hook = t_modalHook;  // the hook may replace itself
    hook(*this);
    // Closed by the hook already: there is no run to wait for.
    if (!*alive) return 0;
  }
  // Returns once DestroyWindow ends this run through EndModalAt with the close value, or when the
  // loop ends for another reason.
  int result = loop->RunModal(0);
  // Skipped when destroyed, because DestroyWindow has already re-enabled the owner and cleared
  // modal_.
  if (*alive) {
    // The loop ended for another reason (a quit): the window stays, the owner works again.
    modal_ = false;
    modalDepth_ = 0;
    if (CWindowWnd* o = FromHandle(ownerHwnd); o && o->GetPaintManager())
      o->GetPaintManager()->SetInputEnabled(true);
  }
  // A window whose close waited for this run closes once its own handlers
  // have returned: the close goes back into the queue.
  const int depth = loop->ModalDepth();
  for (CWindowWnd* w : std::vector<CWindowWnd*>(t_windows)) {
    if (w->closePending_ && !w->destroyed_ && w->modalDepth_ == depth) {
      platform::PostMessage(w->hwnd_, platform::WM_CLOSE, w->pendingCloseValue_, 0);
    }
  }
  return static_cast<UINT>(result);
}

bool CWindowWnd::CloseMustWait() const {
  // True only for a modal window while a run deeper than its own is active, meaning a handler
  // beneath that deeper run is still on the stack.
  return modal_ && loop_ && loop_->ModalDepth() > modalDepth_;
}

void CWindowWnd::DeferClose(UINT ret) {
  closePending_ = true;
  pendingCloseValue_ = ret;
  // The pop-ups above end as cancelled; each one's return lets the code that
  // opened it finish before this window goes.
  for (CWindowWnd* w : std::vector<CWindowWnd*>(t_windows)) {
    // Close only posts WM_CLOSE, so each deeper pop-up ends from the loop with 0 and its ShowModal
    // returns before the one below reposts this close.
    if (w != this && w->modal_ && !w->destroyed_ && w->modalDepth_ > modalDepth_) w->Close(0);
  }
}

void CWindowWnd::Close(UINT ret) {
  // Only posts, so any thread may call it; a destroyed or uncreated window ignores it.
  if (destroyed_ || !hwnd_) return;
  platform::PostMessage(hwnd_, platform::WM_CLOSE, ret, 0);
}

void CWindowWnd::DestroyWindow(UINT ret) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (destroyed_) return;
  // Set first so that a Close or DestroyWindow reached from the WM_DESTROY handlers returns early.
  destroyed_ = true;
  HWND hwnd = hwnd_;
  HandleMessage(WM_DESTROY, 0, 0);
  // The keyboard focus is handed to the shown owner before the native window is released.
  if (native_ && native_->HasKeyboardFocus()) {
    if (CWindowWnd* owner = FromHandle(owner_); owner && owner->shown_ && owner->native_)
      owner->native_->TakeKeyboardFocus();
  }
  native_.reset();
  Unregister(this);
  toolkit::accessibility::WindowGone(this);
  if (modal_) {
    if (CWindowWnd* owner = FromHandle(owner_); owner && owner->GetPaintManager())
      owner->GetPaintManager()->SetInputEnabled(true);
  }
  if (loop_) loop_->RemoveWindow(hwnd);
  if (modal_ && loop_) {
    modal_ = false;
    // Its own run, which need not be the innermost one.
    loop_->EndModalAt(modalDepth_, static_cast<int>(ret));
  }
  // alive_ turns false before OnFinalMessage, so a ShowModal below sees the window gone even when
  // the object is not deleted.
  shown_ = false;
  *alive_ = false;
  toolkit::WriteTreeDumpIfRequested();
  OnFinalMessage(hwnd);  // may delete this
}

void CWindowWnd::SetModalHook(std::function<void(CWindowWnd&)> hook) {
  t_modalHook = std::move(hook);
}

void CWindowWnd::CenterWindow() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  SIZE size{bounds_.Width(), bounds_.Height()};
  RECT area{0, 0, 0, 0};
  if (CWindowWnd* owner = FromHandle(owner_)) {
    area = owner->GetWindowRect();
  } else {
    SIZE screen = toolkit::Backend::Current().ScreenSize();
    area = {0, 0, screen.cx, screen.cy};
  }
  // Example: an owner at (100,100)-(500,400) and a 200 by 100 window give x = 100 + (400 - 200) /
  // 2 = 200 and y = 100 + (300 - 100) / 2 = 200.
  int x = area.left + (area.Width() - size.cx) / 2;
  int y = area.top + (area.Height() - size.cy) / 2;
  SetWindowPos(x, y, size.cx, size.cy);
}

void CWindowWnd::SetIcon(UINT /*resourceId*/) {}

void CWindowWnd::Minimize() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  minimized_ = true;
  if (native_) native_->Minimize();
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // Any negative size keeps the current one, not only -1.
  if (cx < 0) cx = bounds_.Width();
  if (cy < 0) cy = bounds_.Height();
  SetWindowPos(bounds_.left, bounds_.top, cx, cy);
}

void CWindowWnd::SetWindowPos(int x, int y, int cx, int cy) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // The paint manager gets the client size and screen origin, which the tree dump adds to control
  // positions.
  bounds_ = {x, y, x + cx, y + cy};
  if (CPaintManagerUI* pm = GetPaintManager()) {
    pm->SetClientSize({cx, cy});
    pm->SetScreenOrigin({x, y});
  }
  if (native_) native_->SetBounds(bounds_);
}

bool CWindowWnd::SetTimer(UINT_PTR id, UINT ms) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // Refused once destroyed, whereas KillTimer still goes to the loop.
  return loop_ && hwnd_ && !destroyed_ && loop_->SetTimer(hwnd_, id, ms);
}

bool CWindowWnd::KillTimer(UINT_PTR id) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  return loop_ && hwnd_ && loop_->KillTimer(hwnd_, id);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return platform::SendMessage(hwnd_, msg, wParam, lParam);
}

bool CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return platform::PostMessage(hwnd_, msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  switch (msg) {
    case platform::WM_CLOSE:
      // A close during a deeper modal run is stored rather than destroying the window under that
      // run's handlers.
      if (CloseMustWait()) {
        DeferClose(static_cast<UINT>(wParam));
        return 0;
      }
      DestroyWindow(static_cast<UINT>(wParam));
      return 0;
    case WM_SYSCOMMAND:
      if (wParam == SC_MINIMIZE) Minimize();
      // Goes through Close, so the window is destroyed when the posted WM_CLOSE is handled.
      if (wParam == SC_CLOSE) Close(0);
      return 0;
    default:
      return 0;
  }
}

void CWindowWnd::OnFinalMessage(HWND /*hwnd*/) {}

CWindowWnd* CWindowWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  // Linear scan of the registered windows; destroyed windows are unregistered and so are not
  // found.
  for (CWindowWnd* w : t_windows)
    if (w->hwnd_ == hwnd) return w;
  return nullptr;
}

std::vector<CWindowWnd*> CWindowWnd::ShownWindows() {
  std::vector<CWindowWnd*> shown;
  // Walked from the end, so the last shown window comes first.
  for (auto it = t_windows.rbegin(); it != t_windows.rend(); ++it)
    if ((*it)->shown_ && !(*it)->destroyed_) shown.push_back(*it);
  return shown;
}

CWindowWnd* CWindowWnd::TopWindow() {
  for (auto it = t_windows.rbegin(); it != t_windows.rend(); ++it)
    if ((*it)->shown_ && !(*it)->destroyed_) return *it;
  return nullptr;
}

LRESULT CWindowWnd::DeliverInput(UINT msg, WPARAM wParam, LPARAM lParam) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  if (destroyed_) return 0;
  return HandleMessage(msg, wParam, lParam);
}

cairo_surface_t* CWindowWnd::RenderForPresent() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  CPaintManagerUI* pm = GetPaintManager();
  return pm ? pm->Render() : nullptr;
}

bool CWindowWnd::IsCaptionDragPoint(POINT client) {
  CPaintManagerUI* pm = GetPaintManager();
  // Refused while input is disabled, as on the owner of a running modal pop-up.
  return pm && pm->IsInputEnabled() && pm->IsCaptionDragPoint(client);
}

void CWindowWnd::OnCloseRequested() {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // While a modal pop-up runs its owner takes no input, the close included:
  // closing it would pull the window from under the pop-up.
  CPaintManagerUI* pm = GetPaintManager();
  if (pm && !pm->IsInputEnabled()) return;
  Close(0);
}

void CWindowWnd::PaintShadow(cairo_t* cr, SIZE outer) {
  if (CPaintManagerUI* pm = GetPaintManager()) pm->PaintShadow(cr, outer);
}

std::optional<RECT> CWindowWnd::TextCaret() {
  CPaintManagerUI* pm = GetPaintManager();
  RECT rc;
  // The caret comes only from the focused control, and only when it reports one.
  if (!pm || !pm->GetFocus() || !pm->GetFocus()->GetCaretRect(rc)) return std::nullopt;
  return rc;
}

void CWindowWnd::OnMoved(POINT screenTopLeft) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // Shifts by the move so the size is kept: bounds (10,10)-(110,60) moved to (30,40) become
  // (30,40)-(130,90).
  bounds_ = bounds_.Offset(screenTopLeft.x - bounds_.left, screenTopLeft.y - bounds_.top);
  if (CPaintManagerUI* pm = GetPaintManager()) pm->SetScreenOrigin(screenTopLeft);
}

// ---- WindowImplBase ----

WindowImplBase::~WindowImplBase() = default;

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.sType == kNotifyClick && msg.pSender) OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
  const CDuiString& name = msg.pSender->GetName();
  if (name == u"closebtn") {
    Close(0);
  } else if (name == u"minbtn") {
    Minimize();
  }
}

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM /*lParam*/,
                                       bool& bHandled) {
  bHandled = uMsg == platform::WM_KEYDOWN && ResponseDefaultKeyEvent(wParam) != 0;
  return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  // Escape closes a window without a choice (a pop-up then returns 0).
  if (wParam == platform::VK_ESCAPE && GetOwner() != 0) {
    Close(0);
    return 1;
  }
  return 0;
}

CControlUI* WindowImplBase::CreateControl(const CDuiString& /*className*/) { return nullptr; }

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = true;
  m_pm.Init(GetHWND(), this);
  // Invalidations become redraw requests to the native window; OnDestroy clears the callback
  // before the window goes.
  m_pm.SetInvalidateCallback([this] {
    if (native()) native()->RequestRedraw();
  });
  CDialogBuilder builder;
  CDuiString file =
      GetSkinFolder().IsEmpty() ? GetSkinFile() : GetSkinFolder() + u"/" + GetSkinFile();
  m_pm.SetLayoutName(file.ToUtf8());
  CControlUI* root = builder.Create(file, &m_pm, this);
  // A failed build is only logged; the window stays created without a root.
  if (!root) {
    std::fprintf(stderr, "toolkit: cannot build window layout: %s\n",
                 builder.GetLastError().c_str());
  } else {
    m_pm.AttachDialog(root);
  }
  SIZE init = m_pm.GetInitSize();
  if (init.cx > 0 && init.cy > 0) ResizeClient(init.cx, init.cy);
  // Notifier and filter are added after the layout is built, and InitWindow runs last with the
  // controls in place.
  m_pm.AddNotifier(this);
  m_pm.AddMessageFilter(this);
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  // Left unhandled so that WM_CLOSE continues down the chain in HandleMessage toward
  // CWindowWnd::HandleMessage, which destroys the window or defers the close.
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = true;
  m_pm.RemoveNotifier(this);
  m_pm.RemoveMessageFilter(this);
  m_pm.SetInvalidateCallback(nullptr);
  return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                            bool& bHandled) {
  return OnCustomMessage(msg, wParam, lParam, bHandled);
}

LRESULT WindowImplBase::OnCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  ORLU_CHECK_OWNER_THREAD(ownerThread_);
  // A click on a window closes the menus it opened.
  if (msg == WM_LBUTTONDOWN) CMenuWnd::CloseMenusOwnedBy(GetHWND());
  bool handled = true;
  LRESULT result = 0;
  switch (msg) {
    case WM_CREATE:
      result = OnCreate(msg, wParam, lParam, handled);
      break;
    case platform::WM_CLOSE:
      result = OnClose(msg, wParam, lParam, handled);
      break;
    case WM_DESTROY:
      result = OnDestroy(msg, wParam, lParam, handled);
      break;
    case platform::WM_KEYDOWN:
      result = OnKeyDown(msg, wParam, lParam, handled);
      break;
    case platform::WM_CHAR:
      result = OnChar(msg, wParam, lParam, handled);
      break;
    case WM_SYSCOMMAND:
      result = OnSysCommand(msg, wParam, lParam, handled);
      break;
    default:
      handled = false;
  }
  // Order: the named handlers, then HandleCustomMessage, then the paint manager, and
  // CWindowWnd::HandleMessage last, each reached only when the one before leaves the message
  // unhandled.
  if (handled) return result;
  result = HandleCustomMessage(msg, wParam, lParam, handled);
  if (handled) return result;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void WindowImplBase::OnFinalMessage(HWND hwnd) { CWindowWnd::OnFinalMessage(hwnd); }

}  // namespace ui
