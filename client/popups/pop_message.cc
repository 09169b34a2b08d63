#include "client/popups/pop_message.h"

#include <variant>

#include "client/presentation/dressing_tables.h"
#include "client/presentation/language_choice.h"
#include "client/presentation/language_text.h"
#include "client/presentation/layout_files.h"
#include "client/presentation/text_keys.h"
#include "platform/message_loop.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeightWithoutTitle = 170;
constexpr int kHeightWithTitle = 280;
constexpr int kTitleRowHeight = 60;
constexpr int kMessageRowHeight = 100;
constexpr int kMessageRowHeightWithTitle = 150;

constexpr ui::DWORD kBackgroundDark = 0xFF484848;
constexpr ui::DWORD kBackgroundNormal = 0xFFFFFFFF;
constexpr ui::DWORD kMessageDark = 0xFFBABABA;
constexpr ui::DWORD kInkNormal = 0xFF002F2F;
constexpr ui::DWORD kButtonTextDark = 0xFFBEBEBE;
constexpr ui::DWORD kCancelTextNormal = 0xFF000000;
constexpr ui::DWORD kConfirmTextNormal = 0xFFFFFFFF;

constexpr const char16_t* kCancelImageDark = u"file='btncancel_black.png' corner='20,20,20,20'";
constexpr const char16_t* kCancelImageNormal = u"btn_warning.png";
constexpr const char16_t* kConfirmImageDark = u"file = 'btnSave_black.png' corner = '20,20,20,20'";
constexpr const char16_t* kConfirmPushedDark =
    u"file = 'btnSave_black_push.png' corner = '20,20,20,20'";
constexpr const char16_t* kConfirmDisabledDark =
    u"file='btnSaveDisable_black.png' corner='20,20,20,20'";
constexpr const char16_t* kConfirmImageNormal = u"btn_unlock.png";

// The dark title colour is the one the page titles use, so the pop-up's title
// reads the same as theirs.
ui::DWORD DarkTitleColor() {
  for (const presentation::Look& look :
       presentation::DefinitionOf(presentation::Style::kTitle).looks) {
    if (look.property != presentation::Property::kTextColor || !look.dark) continue;
    if (const auto* color = std::get_if<std::uint32_t>(&*look.dark)) return *color;
  }
  return 0xFFFFFFFF;
}

ui::CDuiString ButtonText(presentation::TextKey key) {
  return presentation::GetLanguageText(key, presentation::LanguageFile());
}

template <class T = ui::CControlUI>
T* Find(ui::CPaintManagerUI& pm, const char16_t* name) {
  return dynamic_cast<T*>(pm.FindControl(name));
}

}  // namespace

CPopMSGDailog::CPopMSGDailog(const ui::CDuiString& message, const ui::CDuiString& title, int mode,
                             bool dark)
    : m_nMode(mode),
      m_sSkinFile(std::string(presentation::PopupLayoutFile())),
      m_sTitle(title),
      m_sMessage(message),
      m_bDarkMode(dark ? 1 : 0) {}

CPopMSGDailog::~CPopMSGDailog() = default;

void CPopMSGDailog::OnFinalMessage(ui::HWND hwnd) {
  WindowImplBase::OnFinalMessage(hwnd);
  delete this;
}

ui::CControlUI* CPopMSGDailog::CreateControl(const ui::CDuiString& /*className*/) {
  return nullptr;
}

ui::LRESULT CPopMSGDailog::HandleCustomMessage(ui::UINT /*msg*/, ui::WPARAM /*wParam*/,
                                               ui::LPARAM /*lParam*/, bool& bHandled) {
  bHandled = false;
  return 0;
}

ui::LRESULT CPopMSGDailog::HandleMessage(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (msg == platform::WM_CLOSE) {
    // Only a confirm button confirms: a close asked for by anyone else (the
    // window's close, a close with the default value) counts as cancelled.
    wParam = confirmed_ ? kPopConfirmed : kPopCancelled;
    *result_ = static_cast<PopResult>(wParam);
  }
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

void CPopMSGDailog::InitWindow() {
  auto* message = Find<ui::CLabelUI>(m_pm, u"popdlg_msg");
  auto* cancel = Find<ui::CButtonUI>(m_pm, u"btn_pop_canel");
  auto* ok = Find<ui::CButtonUI>(m_pm, u"btn_pop_ok");
  auto* ok1 = Find<ui::CButtonUI>(m_pm, u"btn_pop_ok1");
  auto* okCancelRow = Find(m_pm, u"okcancel");
  auto* okRow = Find(m_pm, u"ok");
  auto* titleRow = Find(m_pm, u"popdlg");
  auto* messageRow = Find(m_pm, u"hor_popdlg_text");
  auto* title = Find<ui::CLabelUI>(m_pm, u"popdlg_tilte");

  if (message != nullptr) message->SetText(m_sMessage);

  int height = kHeightWithoutTitle;
  if (m_sTitle.IsEmpty()) {
    if (titleRow != nullptr) {
      titleRow->SetVisible(false);
      titleRow->SetFixedHeight(0);
    }
    if (messageRow != nullptr) messageRow->SetFixedHeight(kMessageRowHeight);
  } else {
    if (title != nullptr) title->SetText(m_sTitle);
    if (titleRow != nullptr) {
      titleRow->SetVisible(true);
      titleRow->SetFixedHeight(kTitleRowHeight);
    }
    if (messageRow != nullptr) messageRow->SetFixedHeight(kMessageRowHeightWithTitle);
    height = kHeightWithTitle;
  }
  // Placed at the origin here; PopMessage centres it on its owner.
  SetWindowPos(0, 0, kWidth, height);

  if (cancel != nullptr) cancel->SetText(ButtonText("Btn_Cancel"));
  if (ok != nullptr) ok->SetText(ButtonText("Btn_Confirm"));
  if (m_nMode == kPopModeOk) {
    if (okCancelRow != nullptr) okCancelRow->SetVisible(false);
    if (okRow != nullptr) okRow->SetVisible(true);
    if (ok1 != nullptr) ok1->SetText(ButtonText("Btn_Ok"));
  }

  ApplyColors();

  // The keyboard goes to the confirm button that is shown, so Enter confirms.
  ui::CButtonUI* confirm = m_nMode == kPopModeOk ? ok1 : ok;
  if (confirm != nullptr) confirm->SetFocus();
}

void CPopMSGDailog::ApplyColors() { ApplyPopMessageColors(m_pm, m_nMode, m_bDarkMode == 1); }

void ApplyPopMessageColors(ui::CPaintManagerUI& pm, int mode, bool dark) {
  auto* message = Find<ui::CLabelUI>(pm, u"popdlg_msg");
  auto* title = Find<ui::CLabelUI>(pm, u"popdlg_tilte");
  auto* cancel = Find<ui::CButtonUI>(pm, u"btn_pop_canel");
  auto* ok = Find<ui::CButtonUI>(pm, u"btn_pop_ok");
  auto* ok1 = Find<ui::CButtonUI>(pm, u"btn_pop_ok1");

  if (auto* background = Find(pm, u"main_bk")) {
    background->SetBkColor(dark ? kBackgroundDark : kBackgroundNormal);
  }
  if (message != nullptr && title != nullptr) {
    message->SetTextColor(dark ? kMessageDark : kInkNormal);
    title->SetTextColor(dark ? DarkTitleColor() : kInkNormal);
  }
  if (cancel != nullptr) {
    cancel->SetBkImage(dark ? kCancelImageDark : kCancelImageNormal);
    cancel->SetTextColor(dark ? kButtonTextDark : kCancelTextNormal);
  }
  ui::CButtonUI* confirm = mode == kPopModeOk ? ok1 : ok;
  if (confirm != nullptr) {
    if (dark) {
      // The layout's light background image would show around the dark
      // state images (their corners differ), so the dark button draws from
      // its state images alone, in every state.
      confirm->SetBkImage(u"");
      confirm->SetNormalImage(kConfirmImageDark);
      confirm->SetHotImage(kConfirmImageDark);
      confirm->SetPushedImage(kConfirmPushedDark);
      confirm->SetFocusedImage(kConfirmImageDark);
      confirm->SetDisabledImage(kConfirmDisabledDark);
    } else {
      confirm->SetBkImage(kConfirmImageNormal);
    }
  }
  if (ok != nullptr) ok->SetTextColor(dark ? kButtonTextDark : kConfirmTextNormal);
  if (ok1 != nullptr && (dark || mode == kPopModeOk)) {
    ok1->SetTextColor(dark ? kButtonTextDark : kConfirmTextNormal);
  }
}

void CPopMSGDailog::Notify(ui::TNotifyUI& msg) {
  if (msg.sType != ui::kNotifyClick || msg.pSender == nullptr) return;
  const ui::CDuiString& name = msg.pSender->GetName();
  if (name == u"btn_pop_canel") {
    confirmed_ = false;
    Close(kPopCancelled);
  } else if (name == u"btn_pop_ok" || name == u"btn_pop_ok1") {
    confirmed_ = true;
    Close(kPopConfirmed);
  }
}

PopResult PopMessage(ui::HWND parent, int mode, const ui::CDuiString& message, bool dark,
                     const ui::CDuiString& title) {
  // A window needs the calling thread's loop; without one nothing is shown.
  if (platform::MessageLoop::ForCurrentThread() == nullptr) return kPopCancelled;
  auto* popup = new CPopMSGDailog(message, title, mode, dark);
  std::shared_ptr<const PopResult> result = popup->Result();
  const ui::HWND hwnd = popup->Create(parent, u"PopDailog", 0x82000000, 0x80, ui::CW_USEDEFAULT,
                                      ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, ui::CW_USEDEFAULT);
  // A window destroyed while it was being built has already deleted itself.
  if (hwnd == 0) return kPopCancelled;
  popup->CenterWindow();
  popup->ShowModal();
  // A quit ends the modal run without closing the window: close it now so the
  // object goes; the answer is then "not confirmed".
  if (platform::IsWindow(hwnd)) platform::SendMessage(hwnd, platform::WM_CLOSE, 0, 0);
  return *result;
}

PopResult PopMessageOverOverlay(ui::CWindowWnd& owner, ui::CControlUI*& overlay, int mode,
                                const ui::CDuiString& message, bool dark,
                                const ui::CDuiString& title) {
  if (overlay == nullptr) {
    if (ui::CPaintManagerUI* pm = owner.GetPaintManager())
      overlay = pm->FindControl(u"disabled_window");
  }
  ui::CControlUI* const shown = overlay;
  if (shown != nullptr) shown->SetVisible(true);
  const ui::HWND ownerHwnd = owner.GetHWND();
  const PopResult result = PopMessage(ownerHwnd, mode, message, dark, title);
  // The owner may have gone while the pop-up ran; its controls went with it.
  if (shown != nullptr && platform::IsWindow(ownerHwnd)) shown->SetVisible(false);
  return result;
}
