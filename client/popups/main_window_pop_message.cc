// The main window's side of the message pop-up: the dimming overlay, the
// trace lines and the language texts the flows show in it.
#include <string>

#include "client/popups/pop_message.h"
#include "client/presentation/language_choice.h"
#include "client/presentation/language_text.h"
#include "client/shell/main_window.h"
#include "client/shell/trace.h"

int CMainWnd::ShowPopMessage(const ui::CDuiString& text, int mode, const ui::CDuiString& title) {
  shell::TraceLine("popup " + text.ToUtf8());
  const PopResult result =
      PopMessageOverOverlay(*this, ctl.disabled_window, mode, text, m_bDarkMode == 1, title);
  shell::TraceLine("popup-result " + std::to_string(result));
  return result;
}

ui::CDuiString CMainWnd::Text(presentation::TextKey key) {
  if (key.empty()) return u"";
  return presentation::GetLanguageText(key, presentation::LanguageFile());
}
