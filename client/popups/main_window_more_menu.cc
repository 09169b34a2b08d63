// The settings menu of the title bar and the information pages it leads to.
#include "client/popups/information_pages.h"
#include "client/shell/main_window.h"
#include "client/update/update_config.h"
#include "platform/text.h"
#include "toolkit/menu.h"

namespace {

// Returns null when there is no menu or it is no longer open, so callers can use it without first
// checking the menu's lifetime.
ui::CMenuElementUI* MenuEntry(ui::CMenuWnd* menu, const char16_t* name) {
  if (!menu || !ui::CMenuWnd::IsOpen(menu)) return nullptr;
  ui::CControlUI* control = menu->FindControl(name);
  return ui::ControlCast<ui::CMenuElementUI>(control);
}

// The about page shows the configured web site and support address.
void FillAboutPage(CMainWnd& window) {
  // The configuration is loaded each time the page opens, so it always shows the current file's
  // addresses.
  const update::UpdateConfig config = update::LoadUpdateConfig();
  if (ui::CControlUI* site = window.manager().FindControl(u"Websit_text")) {
    site->SetText(ui::CDuiString(platform::Utf8ToUtf16(popups::WebsiteForDisplay(config.website))));
  }
  if (ui::CControlUI* support = window.manager().FindControl(u"Message_US")) {
    support->SetText(ui::CDuiString(platform::Utf8ToUtf16(config.support)));
  }
}

}  // namespace

// Updates the entry of an open menu, if there is one, and always records the state in
// menuCheckMap.
void CMainWnd::SetMenuCheck(const char16_t* name, bool checked) {
  if (ui::CMenuElementUI* entry = MenuEntry(popups_.menuWnd, name)) entry->SetChecked(checked);
  // CreateMenu is given this map, so the next menu built starts with the dots recorded here.
  popups_.menuCheckMap[name] = checked;
}

void CMainWnd::ShowMoreMenu(ui::POINT clientPoint) {
  // Refreshes the update fields first, so that m_nNewVersion is current when the version dot is
  // set below.
  SyncUpdateFields();
  const ui::POINT screenPoint = ClientToScreen(clientPoint);
  // Both the menu's layout file and the check map depend on the current state: the layout follows
  // the display mode, and the map carries the dots recorded by SetMenuCheck.
  popups_.menuWnd = ui::CMenuWnd::CreateMenu(
      nullptr, presentation_.m_bDarkMode == 1 ? u"menu_Black.xml" : u"menu.xml", screenPoint, &m_pm,
      &popups_.menuCheckMap, ui::eMenuAlignment_Right);
  ui::CMenuElementUI* about = MenuEntry(popups_.menuWnd, u"Menu_Test1");
  ui::CMenuElementUI* warranty = MenuEntry(popups_.menuWnd, u"Menu_Test2");
  ui::CMenuElementUI* version = MenuEntry(popups_.menuWnd, u"Menu_Test3");
  ui::CMenuElementUI* mode = MenuEntry(popups_.menuWnd, u"Menu_Test4");
  // If any of the four entries is missing, the menu keeps the texts and dots its layout gave it.
  if (!about || !warranty || !version || !mode) return;
  about->SetText(Text("More_AboutUs"));
  warranty->SetText(Text("More_Warranty"));
  version->SetText(Text("More_Version"));
  // The mode entry names the mode it will switch to, not the current one.
  mode->SetText(presentation_.m_bDarkMode == 1 ? Text("More_NormalMode") : Text("More_DarkMode"));
  // The dot is cleared first and then set only for a newer release. This is done on the entry
  // directly, without touching menuCheckMap.
  version->SetChecked(false);
  if (update_.m_nNewVersion == 1) version->SetChecked(true);
}

void CMainWnd::OnMoreMenuClick(const ui::CDuiString& name) {
  const std::u16string entry = name.GetData();
  if (entry == u"Menu_Test1") {
    // The page is filled before it is shown, so it never appears with stale addresses.
    FillAboutPage(*this);
    ShowPage(PAGE_ABOUT);
  } else if (entry == u"Menu_Test2") {
    // Once the warranty page has been seen its dot stays off.
    SetMenuCheck(u"Menu_Test2", false);
    ShowPage(PAGE_WARRANTY);
  } else if (entry == u"Menu_Test3") {
    // The fields are synced again so the recorded version dot matches the latest update check.
    SyncUpdateFields();
    SetMenuCheck(u"Menu_Test3", update_.m_nNewVersion == 1);
    ShowPage(PAGE_VERSION);
  } else if (entry == u"Menu_Test4") {
    ToggleDisplayMode();
  }
}
