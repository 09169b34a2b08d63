// The fingerprint side of the fingerprint unlock page (its password half is
// the unlock page's): the watch of the sensor, the picture for a finger not
// recognised and for a match, and the unlock a match brings. The list page's
// own reports arrive on the same message.
#include "client/shell/client_messages.h"
#include "client/shell/main_window.h"
#include "common/bridge/bridge_api.h"
#include "common/bridge/fp_workers.h"

namespace {

void SetUnlockPicture(CMainWnd& window, const char16_t* image) {
  if (ui::CControlUI* picture = window.manager().FindControl(u"FP_Unlock_log")) {
    picture->SetBkImage(image);
  }
}

}  // namespace

void CMainWnd::StartFingerprintWatch() {
  bridgeApi->fpRunning.store(1);
  StartVerifyWorker(*bridgeApi, currentDriveIndex);
}

void CMainWnd::OnFingerprintVerifyEvent(ui::WPARAM event, ui::LPARAM value) {
  switch (static_cast<int>(event)) {
    case FP_VERIFY_RESULT:
      if (value == 1) {
        SetUnlockPicture(*this, u"FP_login_Err.png");
      } else if (value == 0) {
        // The drive opens itself and re-enumerates; the device events, or
        // the recheck at the latest, leave the locked pages.
        SetUnlockPicture(*this, u"FP_login_Pass.png");
        unlockFailures = 0;
        pendingOperation = kPendingUnlock;
        SetTimer(TIMER_STATE_RECHECK, 5000);
      }
      break;
    case FP_VERIFY_FAILURE_ENDS:
      SetUnlockPicture(*this, u"FP_login.png");
      break;
    case FP_VERIFY_DELETED:
      OnFingerprintDeleted();
      break;
    case FP_VERIFY_RENAMED:
      RebuildFingerprintRows();
      break;
    default:
      break;
  }
}
