// The main window's side of the message pop-up: the dimming overlay, the
// trace lines and the language texts the flows show in it.
#include <string>

#include "client/popups/pop_message.h"
#include "client/presentation/language_choice.h"
#include "client/presentation/language_text.h"
#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "platform/message_loop.h"

PopResult CMainWnd::ShowPopMessage(const ui::CDuiString& text, PopMode mode,
                                   const ui::CDuiString& title) {
  shell::TraceLine("popup " + text.ToUtf8());
  const ui::HWND hwnd = GetHWND();
  ++popups_.popupDepth;
  const PopResult result = PopMessageOverOverlay(*this, controls_.disabled_window, mode, text,
                                                 presentation_.m_bDarkMode == 1, title);
  shell::TraceLine("popup-result " + std::to_string(result));
  // The window may have gone while the pop-up ran.
  if (!platform::IsWindow(hwnd)) return result;
  --popups_.popupDepth;
  // A question about an erased drive waits for the pop-up before it.
  if (popups_.popupDepth == 0 && security_.erasedDriveCheckDeferred) {
    security_.erasedDriveCheckDeferred = false;
    QueueErasedDriveCheck();
  }
  return result;
}

ui::CDuiString CMainWnd::Text(presentation::TextKey key) {
  if (key.empty()) return u"";
  return presentation::GetLanguageText(key, presentation::LanguageFile());
}
