/*
 * Implements pop-up menus: their entries, the window that hosts them, and the hand-off of a chosen
 * entry to the owner window. CreateMenu builds a menu and records it in a per-thread set of open
 * menus; InitWindow sizes and places it; OnFinalMessage deletes it. Choosing an entry copies its
 * name, user data, text and check state under a numbered ticket in a mutex-guarded global map,
 * posts WM_MENUCLICK with that ticket to the owner, then closes; the owner redeems the ticket once
 * with TakeMenuCmd. A shared MenuCheckInfo map, keyed by entry name, carries check states between
 * the entries and whoever opened the menu.
 */
#include "toolkit/menu.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "toolkit/paint_context.h"

namespace ui {

namespace {

std::mutex g_ticketMutex;
std::map<WPARAM, MenuCmd> g_tickets;
// Starts at 1, so a ticket is never 0.
WPARAM g_nextTicket = 1;

// Thread-local, so IsOpen and CloseMenusOwnedBy see only menus created on the calling thread.
thread_local std::set<const CMenuWnd*> t_openMenus;

// Null when the control has no paint manager or its window is not a menu.
CMenuWnd* MenuOf(CControlUI* control) {
  CPaintManagerUI* pm = control->GetManager();
  if (!pm) return nullptr;
  return dynamic_cast<CMenuWnd*>(CWindowWnd::FromHandle(pm->GetPaintWindow()));
}

// Depth-first over the control and all its descendants, calling f on every menu element, nested
// ones included.
template <class F>
void ForEachElement(CControlUI* control, F&& f) {
  if (!control) return;
  if (auto* e = ControlCast<CMenuElementUI>(control)) f(e);
  for (int i = 0; i < control->GetChildCount(); ++i) ForEachElement(control->GetChildAt(i), f);
}

}  // namespace

// ---- MenuElement ----

const PropertyTable& CMenuElementUI::Properties() const {
  using C = CMenuElementUI;
  static const PropertyTable table(
      &CListContainerElementUI::Properties(),
      {
          {"checked",
           [](CControlUI& c, std::string_view v) {
             auto checked = attr::Bool(v);
             if (checked) static_cast<C&>(c).checked_ = *checked;
             return checked.has_value();
           }},
          {"checkimage",
           [](CControlUI& c, std::string_view v) {
             static_cast<C&>(c).SetCheckImage(CDuiString(std::string(v)));
           }},
          {"font", Bind(&C::SetFont, attr::Int)},
          {"textcolor", Bind(&C::SetTextColor, attr::Color)},
          {"hottextcolor", Bind(&C::SetHotTextColor, attr::Color)},
          {"textpadding", Bind(&C::SetTextPadding, attr::Rect)},
          {"align",
           [](CControlUI& c, std::string_view v) {
             // Matched by substring, so "center" anywhere wins over "right", and anything else is
             // left aligned.
             static_cast<C&>(c).SetAlign(
                 v.find("center") != std::string_view::npos  ? TextAlign::kCenter
                 : v.find("right") != std::string_view::npos ? TextAlign::kRight
                                                             : TextAlign::kLeft);
           }},
          {"checkitem", Ignored()},
          {"icon", Ignored()},
          {"expand", Ignored()},
      });
  return table;
}

void CMenuElementUI::SetChecked(bool checked) {
  checked_ = checked;
  // The shared map is updated only for a named entry in a menu window that has a map; otherwise
  // the state stays on the entry.
  if (CMenuWnd* menu = MenuOf(this); menu && menu->GetCheckInfo() && !GetName().IsEmpty())
    (*menu->GetCheckInfo())[GetName().str()] = checked;
  Invalidate();
}

bool CMenuElementUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (CMenuWnd* menu = MenuOf(this)) menu->Choose(this);
  return true;
}

void CMenuElementUI::DoPaint(PaintContext& ctx) {
  if (!IsVisible() || pos_.IsEmpty()) return;
  CListContainerElementUI::DoPaint(ctx);
  if (checked_) {
    if (!checkImage_.IsEmpty()) {
      DrawImage(ctx, checkImage_);
    } else {
      // With no check image, a 6x6 mark is drawn 10 pixels in from the left, centred vertically,
      // in the text colour.
      int cy = pos_.top + pos_.Height() / 2;
      ctx.FillRect({pos_.left + 10, cy - 3, pos_.left + 16, cy + 3}, style_.color, {6, 6});
    }
  }
  if (!text_.IsEmpty()) {
    RECT padding = textPadding_;
    // An all-zero padding counts as unset and leaves 30 pixels on the left for the check mark and
    // 10 on the right.
    if (padding == RECT{}) padding = {30, 0, 10, 0};
    RECT rc{pos_.left + padding.left, pos_.top + padding.top, pos_.right - padding.right,
            pos_.bottom - padding.bottom};
    TextStyle style;
    style.font = style_.font;
    style.color = IsHot() && hotTextColor_ != 0 ? hotTextColor_ : style_.color;
    style.align = style_.align;
    style.endEllipsis = true;
    ctx.DrawText(rc, text_.view(), style);
  }
}

// ---- MenuWnd ----

CMenuWnd::~CMenuWnd() { t_openMenus.erase(this); }

CMenuWnd* CMenuWnd::CreateMenu(CMenuElementUI* /*ownerElement*/, const CDuiString& xml, POINT point,
                               CPaintManagerUI* mainPaintManager, MenuCheckInfo* checkInfo,
                               DWORD alignment) {
  auto* menu = new CMenuWnd;
  menu->xml_ = xml;
  menu->checkInfo_ = checkInfo;
  menu->point_ = point;
  menu->alignment_ = alignment;
  menu->ownerHwnd_ = mainPaintManager ? mainPaintManager->GetPaintWindow() : 0;
  t_openMenus.insert(menu);
  if (!menu->Create(menu->ownerHwnd_, u"", 0, 0, point.x, point.y, 0, 0)) {
    // Create failed before the window existed: nothing will delete it for us.
    t_openMenus.erase(menu);
    // Deleted here only while no window exists; once one exists, deletion is left to
    // OnFinalMessage.
    if (menu->GetHWND() == 0) delete menu;
    return nullptr;
  }
  menu->ShowWindow(true);
  // Opened from the keyboard or not, the first entry has the focus, so the
  // arrow keys work at once; the ring shows only once a key moves it.
  if (std::vector<CControlUI*> entries = menu->m_pm.TabOrder(); !entries.empty())
    menu->m_pm.SetFocus(entries.front());
  return menu;
}

// The entry is removed as it is read, so each ticket yields its command once, and an unknown or
// already taken ticket yields nullopt.
std::optional<MenuCmd> CMenuWnd::TakeMenuCmd(WPARAM ticket) {
  std::lock_guard lock(g_ticketMutex);
  auto it = g_tickets.find(ticket);
  if (it == g_tickets.end()) return std::nullopt;
  MenuCmd cmd = std::move(it->second);
  g_tickets.erase(it);
  return cmd;
}

bool CMenuWnd::IsOpen(const CMenuWnd* menu) { return t_openMenus.count(menu) != 0; }

CMenuUI* CMenuWnd::GetMenuUI() const {
  CControlUI* root = m_pm.GetRoot();
  return ControlCast<CMenuUI>(root);
}

CControlUI* CMenuWnd::CreateControl(const CDuiString& /*className*/) { return nullptr; }

void CMenuWnd::InitWindow() {
  CControlUI* root = m_pm.GetRoot();
  // With a map, a named entry already in it takes the stored state, and one not yet in it adds its
  // layout state; unnamed entries are skipped.
  ForEachElement(root, [this](CMenuElementUI* e) {
    if (!checkInfo_ || e->GetName().IsEmpty()) return;
    auto it = checkInfo_->find(e->GetName().str());
    if (it != checkInfo_->end()) {
      e->SetChecked(it->second);
    } else {
      (*checkInfo_)[e->GetName().str()] = e->GetChecked();
    }
  });
  // The size: the layout's, else what the entries need.
  SIZE size = m_pm.GetInitSize();
  // Width is the root's fixed width or 180; height is the inset plus each visible item's height
  // (30 when unset) and padding, with child padding between. Inset 2/2 and three 30-pixel items
  // with child padding 1 give 4 + 90 + 2 = 96. A fixed root height overrides this, and the height
  // is at least 1.
  if ((size.cx <= 0 || size.cy <= 0) && root) {
    int height = 0;
    int width = root->GetFixedWidth() > 0 ? root->GetFixedWidth() : 180;
    auto* list = ControlCast<CContainerUI>(root);
    if (list) {
      RECT inset = list->GetInset();
      height = inset.top + inset.bottom;
      for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* item = list->GetItemAt(i);
        if (!item->IsVisible()) continue;
        RECT p = item->GetPadding();
        height += (item->GetFixedHeight() > 0 ? item->GetFixedHeight() : 30) + p.top + p.bottom;
        if (i > 0) height += list->GetChildPadding();
      }
    }
    if (root->GetFixedHeight() > 0) height = root->GetFixedHeight();
    size = {width, std::max(height, 1)};
  }
  int x = point_.x, y = point_.y;
  // The alignment flags make the point the right or bottom edge; the clamp then keeps the menu on
  // screen, or at 0 when it is larger than the screen.
  if (alignment_ & eMenuAlignment_Right) x = point_.x - size.cx;
  if (alignment_ & eMenuAlignment_Bottom) y = point_.y - size.cy;
  SIZE screen = toolkit::Backend::Current().ScreenSize();
  x = std::clamp(x, 0, std::max(0, screen.cx - size.cx));
  y = std::clamp(y, 0, std::max(0, screen.cy - size.cy));
  SetWindowPos(x, y, size.cx, size.cy);
}

void CMenuWnd::Choose(CMenuElementUI* element) {
  // A choice made after the menu left the open set, or on a thread that did not create it, is
  // ignored.
  if (!IsOpen(this)) return;
  MenuCmd cmd;
  cmd.szName = element->GetName().str();
  cmd.szUserData = element->GetUserData().str();
  cmd.szText = element->GetText().str();
  cmd.bChecked = element->GetChecked();
  WPARAM ticket;
  {
    std::lock_guard lock(g_ticketMutex);
    ticket = g_nextTicket++;
    g_tickets.emplace(ticket, std::move(cmd));
  }
  // Posted before the menu's own close, so the owner handles the choice while
  // the menu window still exists.
  if (!platform::PostMessage(ownerHwnd_, WM_MENUCLICK, ticket, 0)) TakeMenuCmd(ticket);
  Close(0);
}

void CMenuWnd::Notify(TNotifyUI& msg) { WindowImplBase::Notify(msg); }

LRESULT CMenuWnd::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
}

LRESULT CMenuWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
  // Up and Down move the focus to the previous or next focusable entry and are consumed.
  if (wParam == VK_DOWN || wParam == VK_UP) {
    m_pm.SetNextTabControl(wParam == VK_DOWN);
    return 1;
  }
  // Enter and Space show the focus ring, then fall through to the default handling.
  if (wParam == platform::VK_RETURN || wParam == VK_SPACE) m_pm.ShowFocusRing(true);
  return WindowImplBase::ResponseDefaultKeyEvent(wParam);
}

void CMenuWnd::OnFinalMessage(HWND hwnd) {
  // Removed from the open set before deletion, so IsOpen never reports a freed menu; nothing may
  // touch this object after it returns.
  t_openMenus.erase(this);
  WindowImplBase::OnFinalMessage(hwnd);
  delete this;
}

void CMenuWnd::CloseMenusOwnedBy(HWND owner) {
  // Works on a copy of the set, so menus leaving the set during Close do not disturb the loop.
  std::vector<const CMenuWnd*> open(t_openMenus.begin(), t_openMenus.end());
  for (const CMenuWnd* menu : open)
    if (menu->ownerHwnd_ == owner) const_cast<CMenuWnd*>(menu)->Close(0);
}

}  // namespace ui
