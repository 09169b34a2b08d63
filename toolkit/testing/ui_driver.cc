/*
 * Drives toolkit windows in tests by sending synthetic mouse, key and text messages straight to
 * the top window's HandleMessage, and reads controls back through that window's paint manager. The
 * constructor attaches to the thread's message loop or, if there is none, builds its own on a
 * manual clock that Advance can move. For the driver's lifetime, a modal hook answers each pop-up
 * with the next action queued by OnNextModal, or closes it and counts it as unexpected. The
 * destructor fails the test if any queued actions are left.
 */
#include "toolkit/testing/ui_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/tree_dump.h"

namespace toolkit::testing {

UiDriver::UiDriver() {
  // Flow tests draw headless unless told otherwise, even where a display exists.
  setenv("ORLUSSD_BACKEND", "headless", /*overwrite=*/0);
  loop_ = platform::MessageLoop::ForCurrentThread();
  if (!loop_) {
    // clock_ is set only here, so Advance moves time only on a loop the driver owns.
    clock_ = std::make_unique<platform::ManualClock>();
    ownLoop_ = std::make_unique<platform::MessageLoop>(*clock_);
    loop_ = ownLoop_.get();
  }
  ui::CWindowWnd::SetModalHook([this](ui::CWindowWnd& window) {
    modalLog_.push_back(window.GetWindowClassName().ToUtf8());
    // fixed_ is cleared so TopWindow follows the stack to the pop-up, then restored afterwards. If
    // an action opens another pop-up, each level saves its own value.
    ui::CWindowWnd* saved = fixed_;
    fixed_ = nullptr;  // the modal window is on top now
    if (modalActions_.empty()) {
      ++unexpectedModals_;
      // An unanswered pop-up is closed with code 0 and counted.
      window.Close(0);
    } else {
      // The action is dequeued before it runs, so a pop-up it opens takes the next action, not
      // this one.
      auto action = std::move(modalActions_.front());
      modalActions_.pop_front();
      action(*this);
    }
    fixed_ = saved;
  });
}

UiDriver::~UiDriver() {
  // The hook captures `this`, so it must be removed before the driver is destroyed.
  ui::CWindowWnd::SetModalHook(nullptr);
  if (!modalActions_.empty()) {
    ADD_FAILURE() << modalActions_.size()
                  << " scripted pop-up answer(s) never ran: the pop-up they were for never opened";
  }
}

void UiDriver::OnNextModal(std::function<void(UiDriver&)> action) {
  modalActions_.push_back(std::move(action));
}

ui::CWindowWnd* UiDriver::TopWindow() const {
  // A set fixed_ pins the window; otherwise the toolkit's current top window is used.
  return fixed_ ? fixed_ : ui::CWindowWnd::TopWindow();
}

ui::CPaintManagerUI* UiDriver::Manager() const {
  ui::CWindowWnd* top = TopWindow();
  return top ? top->GetPaintManager() : nullptr;
}

ui::CControlUI* UiDriver::Find(const ui::CDuiString& name) const {
  ui::CPaintManagerUI* pm = Manager();
  return pm ? pm->FindControl(name) : nullptr;
}

bool UiDriver::Click(const ui::CDuiString& name) { return ClickControl(Find(name)); }

bool UiDriver::ClickControl(ui::CControlUI* control) {
  ui::CPaintManagerUI* pm = Manager();
  // Controls of another window's manager are refused, because the click always goes to the top
  // window.
  if (!control || !pm || control->GetManager() != pm) return false;
  pm->Render();  // the layout must be current before a position means anything
  // Hidden or empty controls return false without any message sent; otherwise the centre of the
  // control's rectangle, in client coordinates, is clicked.
  if (!control->IsVisibleOnScreen() || control->GetPos().IsEmpty()) return false;
  ClickAt(control->GetPos().Center());
  return true;
}

void UiDriver::ClickAt(ui::POINT client) {
  ui::CWindowWnd* top = TopWindow();
  if (!top) return;
  ui::LPARAM at = ui::MakePointLParam(client);
  top->HandleMessage(ui::WM_MOUSEMOVE, 0, at);
  // The window may be gone after any step (a click may close it synchronously).
  if (TopWindow() != top) return;
  top->HandleMessage(ui::WM_LBUTTONDOWN, 0, at);
  if (TopWindow() != top) return;
  top->HandleMessage(ui::WM_LBUTTONUP, 0, at);
}

void UiDriver::MouseMove(ui::POINT client) {
  if (ui::CWindowWnd* top = TopWindow())
    top->HandleMessage(ui::WM_MOUSEMOVE, 0, ui::MakePointLParam(client));
}

void UiDriver::Type(const ui::CDuiString& text) {
  ui::CWindowWnd* top = TopWindow();
  if (!top) return;
  // Each UTF-16 unit goes out as WM_CHAR. Then the whole string goes once as WM_TEXTINPUT,
  // pointing at a local copy that lives only during the call.
  for (char16_t ch : text.str()) top->HandleMessage(platform::WM_CHAR, ch, 0);
  std::u16string typed = text.str();
  top->HandleMessage(ui::WM_TEXTINPUT, 0, reinterpret_cast<ui::LPARAM>(&typed));
}

void UiDriver::Compose(const ui::CDuiString& text, int cursor) {
  ui::CWindowWnd* top = TopWindow();
  if (!top) return;
  ui::TextComposition composition{text.str(), cursor};
  top->HandleMessage(ui::WM_TEXTCOMPOSE, 0, reinterpret_cast<ui::LPARAM>(&composition));
}

void UiDriver::Key(ui::WPARAM vk, unsigned modifiers) {
  ui::CWindowWnd* top = TopWindow();
  if (!top) return;
  top->HandleMessage(platform::WM_KEYDOWN, vk, static_cast<ui::LPARAM>(modifiers));
  if (TopWindow() != top) return;
  // Return, Tab and Backspace also send a character: Return as 13, the others as their key code.
  // All other keys send only WM_KEYDOWN, with the modifiers in lParam.
  if (vk == platform::VK_RETURN || vk == platform::VK_TAB || vk == platform::VK_BACK)
    top->HandleMessage(platform::WM_CHAR, vk == platform::VK_RETURN ? 13 : vk, 0);
}

ui::CDuiString UiDriver::Text(const ui::CDuiString& name) const {
  ui::CControlUI* c = Find(name);
  return c ? c->GetText() : ui::CDuiString();
}

bool UiDriver::IsVisible(const ui::CDuiString& name) const {
  ui::CControlUI* c = Find(name);
  return c && c->IsVisibleOnScreen();
}

bool UiDriver::IsEnabled(const ui::CDuiString& name) const {
  ui::CControlUI* c = Find(name);
  return c && c->IsEnabled();
}

ui::CControlUI* UiDriver::Focus() const {
  ui::CPaintManagerUI* pm = Manager();
  return pm ? pm->GetFocus() : nullptr;
}

std::string UiDriver::DumpJson() const {
  ui::CWindowWnd* top = TopWindow();
  // With no window or no manager, the result is an empty JSON object.
  if (!top || !top->GetPaintManager()) return "{}";
  return DumpTreeJson(*top->GetPaintManager(), top->GetWindowClassName().ToUtf8());
}

bool UiDriver::SavePng(const std::string& path) const {
  ui::CWindowWnd* top = TopWindow();
  return top && WritePng(*top, path);
}

int UiDriver::RunPending() { return loop_->RunPending(); }

// On an attached loop there is no clock to move, so only already pending work runs.
void UiDriver::Advance(std::chrono::milliseconds ms) {
  if (clock_) clock_->Advance(ms);
  loop_->RunPending();
}

}  // namespace toolkit::testing

// Fontconfig keeps its caches for the life of the process; LeakSanitizer would
// report them at exit in every test that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
