// The security settings: page 13 while the drive has no password, page 2
// while it has one. Their switches open the password pages; they never act on
// the drive themselves.
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"

void CMainWnd::OpenSecuritySettings() {
  shared().capacityRefreshOn.store(0);
  switch (bridge()->GetDriveSecurityState(drive_.currentDriveIndex)) {
    case kSecurityNoPassword:
      ShowPage(PAGE_SECURITY_OFF);
      break;
    case kSecurityUnlocked:
    case kSecurityLocked:
      RefreshSecuritySwitches();
      ShowPage(PAGE_SECURITY_ON);
      break;
    default:
      // The state cannot be read: stay where we are.
      break;
  }
}

void CMainWnd::OpenPasswordPage() {
  switch (bridge()->GetDriveSecurityState(drive_.currentDriveIndex)) {
    case kSecurityNoPassword:
      ShowPage(PAGE_SET_PWD);
      break;
    case kSecurityUnlocked:
    case kSecurityLocked:
      ShowPage(PAGE_REMOVE_PWD);
      break;
    default:
      break;
  }
}

void CMainWnd::RefreshSecuritySwitches() {
  if (auto* modeSwitch = m_pm.FindControl<ui::CButtonUI>(u"Btn_SafePwd_mode_n")) {
    modeSwitch->SetNormalImage(u"option_open.png");
  }
  if (auto* change = m_pm.FindControl<ui::CButtonUI>(u"btn_manager_changePwd_n")) {
    if (presentation_.m_bDarkMode == 1) {
      change->SetNormalImage(u"file = 'btnEdit_black.png' corner = '15,15,15,15'");
      change->SetPushedImage(u"file = 'btnEdit_black_push.png' corner = '15,15,15,15'");
    } else {
      change->SetNormalImage(u"file = 'btnEdit_white.png' corner = '15,15,15,15'");
    }
  }
}
