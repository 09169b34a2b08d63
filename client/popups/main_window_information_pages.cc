// The about and warranty pages' buttons and the links of text controls.
#include "client/popups/information_pages.h"
#include "client/presentation/language_choice.h"
#include "client/shell/main_window.h"
#include "client/shell/trace.h"
#include "client/update/update_config.h"
#include "platform/process.h"
#include "platform/text.h"
#include "toolkit/clipboard.h"

namespace popups {

void CopyTextToClipboard(const std::string& text) { toolkit::SetClipboardText(text); }

bool OpenLink(const std::string& address) {
  // rfind with a start position of 0 can only match at the very beginning, so these lines are
  // prefix tests.
  const bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
  const bool mail = address.rfind("mailto:", 0) == 0;
  if ((!web && !mail) || address.find_first_of(" \t\r\n") != std::string::npos) {
    shell::TraceLine("link refused");
    return false;
  }
  shell::TraceLine("link " + address);
  // True here means only that the handler process was started, not that anything was opened.
  return platform::StartProcess("xdg-open", {address});
}

std::string WebsiteForDisplay(const std::string& address) {
  std::string shown = address;
  for (const char* scheme : {"https://", "http://"}) {
    if (shown.rfind(scheme, 0) == 0) shown = shown.substr(std::string(scheme).size());
  }
  // Only one final slash is dropped ("x//" becomes "x/"), and an empty address stays empty.
  if (!shown.empty() && shown.back() == '/') shown.pop_back();
  return shown;
}

}  // namespace popups

// Any name that is not one of the four buttons is taken as the link text of a text control, and it
// still goes through OpenLink's scheme and whitespace checks.
void CMainWnd::OpenInformationLink(const ui::CDuiString& buttonOrLink) {
  const std::u16string name = buttonOrLink.GetData();
  if (name == u"Websit_btn") {
    // The configuration is read again on every click, so a changed web address applies without a
    // restart.
    popups::OpenLink(update::LoadUpdateConfig().website);
  } else if (name == u"Register_btn") {
    // Not offered in French, Spanish and Italian.
    const presentation::LanguageCode language = presentation::GetUiLanguageCode();
    if (language == presentation::kLangFrench || language == presentation::kLangSpanish ||
        language == presentation::kLangItalian) {
      return;
    }
    popups::OpenLink(update::LoadUpdateConfig().warranty);
  } else if (name == u"Message_btn_CA" || name == u"Message_btn_US") {
    std::string text;
    // Both copy buttons read the Message_US control. If it is absent, an empty string is put on
    // the clipboard.
    if (ui::CControlUI* address = m_pm.FindControl(u"Message_US")) {
      text = platform::WideToAnsi(address->GetText().GetData());
    }
    if (name == u"Message_btn_US") {
      // Only the text after the first colon is kept, including its leading space: "Customer
      // support: a@b" becomes " a@b". Text with no colon is copied whole.
      const std::size_t colon = text.find(':');
      if (colon != std::string::npos) text = text.substr(colon + 1);
    }
    popups::CopyTextToClipboard(text);
  } else {
    popups::OpenLink(platform::Utf16ToUtf8(name));
  }
}
