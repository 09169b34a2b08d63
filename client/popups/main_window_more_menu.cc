// The settings menu of the title bar and the information pages it leads to.
#include "client/popups/information_pages.h"
#include "client/shell/main_window.h"
#include "client/update/main_window_update.h"
#include "client/update/update_config.h"
#include "platform/text.h"
#include "toolkit/menu.h"

namespace {

ui::CMenuElementUI* MenuEntry(ui::CMenuWnd* menu, const char16_t* name) {
  if (!menu || !ui::CMenuWnd::IsOpen(menu)) return nullptr;
  ui::CControlUI* control = menu->FindControl(name);
  return ui::ControlCast<ui::CMenuElementUI>(control);
}

// Sets an entry's check in the open menu and in the map the next menu
// starts from.
void SetMenuCheck(CMainWnd& window, const char16_t* name, bool checked) {
  if (ui::CMenuElementUI* entry = MenuEntry(window.menuWnd, name)) entry->SetChecked(checked);
  window.menuCheckMap[name] = checked;
}

// The about page shows the configured web site and support address.
void FillAboutPage(CMainWnd& window) {
  const update::UpdateConfig config = update::LoadUpdateConfig();
  if (ui::CControlUI* site = window.manager().FindControl(u"Websit_text")) {
    site->SetText(ui::CDuiString(platform::Utf8ToUtf16(popups::WebsiteForDisplay(config.website))));
  }
  if (ui::CControlUI* support = window.manager().FindControl(u"Message_US")) {
    support->SetText(ui::CDuiString(platform::Utf8ToUtf16(config.support)));
  }
}

}  // namespace

void CMainWnd::ShowMoreMenu(ui::POINT clientPoint) {
  update::SyncUpdateFields(*this);
  const ui::POINT screenPoint = ClientToScreen(clientPoint);
  menuWnd = ui::CMenuWnd::CreateMenu(nullptr, m_bDarkMode == 1 ? u"menu_Black.xml" : u"menu.xml",
                                     screenPoint, &m_pm, &menuCheckMap, ui::eMenuAlignment_Right);
  ui::CMenuElementUI* about = MenuEntry(menuWnd, u"Menu_Test1");
  ui::CMenuElementUI* warranty = MenuEntry(menuWnd, u"Menu_Test2");
  ui::CMenuElementUI* version = MenuEntry(menuWnd, u"Menu_Test3");
  ui::CMenuElementUI* mode = MenuEntry(menuWnd, u"Menu_Test4");
  if (!about || !warranty || !version || !mode) return;
  about->SetText(Text("More_AboutUs"));
  warranty->SetText(Text("More_Warranty"));
  version->SetText(Text("More_Version"));
  mode->SetText(m_bDarkMode == 1 ? Text("More_NormalMode") : Text("More_DarkMode"));
  version->SetChecked(false);
  if (m_nNewVersion == 1) version->SetChecked(true);
}

void CMainWnd::OnMoreMenuClick(const ui::CDuiString& name) {
  const std::u16string entry = name.GetData();
  if (entry == u"Menu_Test1") {
    FillAboutPage(*this);
    ShowPage(PAGE_ABOUT);
  } else if (entry == u"Menu_Test2") {
    // Once the warranty page has been seen its dot stays off.
    SetMenuCheck(*this, u"Menu_Test2", false);
    ShowPage(PAGE_WARRANTY);
  } else if (entry == u"Menu_Test3") {
    update::SyncUpdateFields(*this);
    SetMenuCheck(*this, u"Menu_Test3", m_nNewVersion == 1);
    ShowPage(PAGE_VERSION);
  } else if (entry == u"Menu_Test4") {
    ToggleDisplayMode();
  }
}
